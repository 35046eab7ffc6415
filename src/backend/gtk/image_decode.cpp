#include "backend/gtk/image_decode.h"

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
  raw = nullptr;
  // The loader is always closed, also after a failed write.
  ok = gdk_pixbuf_loader_close(loader.Get(), ok ? &raw : nullptr) && ok;
  if (raw) error.Reset(raw);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.Get()) : nullptr;
  if (!pixbuf) {
    if (why) *why = error ? error.Get()->message : "no picture";
    return {};
  }
  return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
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
