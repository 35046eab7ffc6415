#pragma once
// Pixels of cairo image surfaces for the canvas tests: made from rows of
// 0xRRGGBB values and read back the same way, and a pair of canvases that
// draw the same thing by hand and through cairo.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gobject_ptr.h"

namespace brek::test {

// An RGB24 surface with the given rows of 0xRRGGBB (device) pixels.
inline gtk::CairoSurfacePtr MakeSurface(const std::vector<std::vector<std::uint32_t>>& rows) {
  const int h = static_cast<int>(rows.size());
  const int w = static_cast<int>(rows[0].size());
  gtk::CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  cairo_surface_flush(s.Get());
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s.Get()) +
                                                 static_cast<std::ptrdiff_t>(y) *
                                                     cairo_image_surface_get_stride(s.Get()));
    for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | rows[y][x];
  }
  cairo_surface_mark_dirty(s.Get());
  return s;
}

inline std::uint32_t PixelOf(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const auto* row = reinterpret_cast<const std::uint32_t*>(
      cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
  return row[x] & 0xFFFFFFu;
}

inline std::vector<std::uint32_t> Row(cairo_surface_t* s, int y) {
  std::vector<std::uint32_t> out;
  out.reserve(cairo_image_surface_get_width(s));
  for (int x = 0; x < cairo_image_surface_get_width(s); ++x) out.push_back(PixelOf(s, x, y));
  return out;
}

// The same drawing on a buffer (copied by hand) and through a cairo context
// on a plain surface of the same device scale (copied by cairo).
struct Pair {
  explicit Pair(Size size, int scale = 1) : buffer(gtk::CairoCanvas::CreateBuffer(size, scale)) {
    plain.Reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.cx * scale, size.cy * scale));
    cairo_surface_set_device_scale(plain.Get(), scale, scale);
    cr.Reset(cairo_create(plain.Get()));
    viaCairo = std::make_unique<gtk::CairoCanvas>(cr.Get(), size);
    buffer->FillRect({0, 0, size.cx, size.cy}, Rgb(10, 20, 30));
    viaCairo->FillRect({0, 0, size.cx, size.cy}, Rgb(10, 20, 30));
  }
  void Blit(const Rect& d, const plat::Surface& src, const Rect& s, std::optional<Color> key) {
    buffer->Blit(d, src, s, {key, plat::StretchMode::Plain});
    viaCairo->Blit(d, src, s, {key, plat::StretchMode::Plain});
  }
  std::unique_ptr<gtk::CairoCanvas> buffer;
  gtk::CairoSurfacePtr plain;
  gtk::CairoPtr cr;
  std::unique_ptr<gtk::CairoCanvas> viaCairo;
};

}  // namespace brek::test
