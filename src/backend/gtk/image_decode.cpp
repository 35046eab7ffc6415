/*
 * Turns picture bytes in memory into pixbufs, and reads a PNG's size from its first 24 bytes
 * without a decoder. LoadPixbufResource finds the bytes through the app and hands them to
 * DecodePixbuf; a missing resource and an undecodable one are logged differently. Failure is an
 * empty result throughout, never an exception of its own.
 */
#include "backend/gtk/image_decode.h"

#include <cstdint>

#include "app/public_data.h"
#include "backend/gtk/gtk_app.h"

namespace brek::gtk {

GObjectPtr<GdkPixbuf> DecodePixbuf(std::span<const std::byte> bytes, std::string* why) {
  if (bytes.empty()) {
    if (why) *why = "no bytes";
    return {};
  }
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  GError* raw = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader.Get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                    &raw) != FALSE;
  GErrorPtr error(raw);
  // GLib wants an error slot to be null before it is used again; the write's error now belongs to
  // `error`. After a failed write, close gets no slot, so the first error is the one reported.
  raw = nullptr;
  // The loader is always closed, also after a failed write.
  ok = gdk_pixbuf_loader_close(loader.Get(), ok ? &raw : nullptr) && ok;
  if (raw) error.Reset(raw);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.Get()) : nullptr;
  if (!pixbuf) {
    if (why) *why = error ? error.Get()->message : "no picture";
    return {};
  }
  // The loader owns its pixbuf and drops it on return, so the caller needs a reference of its own.
  return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}

std::optional<Size> PngPixelSize(std::span<const std::byte> bytes) {
  // The signature, then the IHDR chunk (length 13, type, width, height).
  static constexpr unsigned char kHead[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                            0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  if (bytes.size() < sizeof kHead + 8) return std::nullopt;
  for (std::size_t i = 0; i < sizeof kHead; ++i)
    if (std::to_integer<unsigned char>(bytes[i]) != kHead[i]) return std::nullopt;
  // PNG numbers are big-endian: 00 00 01 2C is 300.
  const auto word = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | std::to_integer<std::uint32_t>(bytes[at + i]);
    return v;
  };
  const std::uint32_t width = word(16), height = word(20);
  // PNG allows up to 2^31 - 1; a picture of ours is far smaller.
  constexpr std::uint32_t kMaxSide = 1u << 15;
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  return Size{static_cast<int>(width), static_cast<int>(height)};
}

GObjectPtr<GdkPixbuf> LoadPixbufResource(std::string_view type, int id, std::string_view who) {
  GtkApp& app = TheApp();
  const auto bytes = app.FindResource(type, id);
  if (!bytes) {
    LogMissingPicture(app, who, type, id);
    return {};
  }
  std::string why;
  GObjectPtr<GdkPixbuf> pixbuf = DecodePixbuf(*bytes, &why);
  if (!pixbuf) LogUndecodablePicture(app, who, type, id, why);
  return pixbuf;
}

}  // namespace brek::gtk
