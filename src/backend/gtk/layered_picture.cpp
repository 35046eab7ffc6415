/*
 * Prepares pictures with alpha for windows shaped like them. MakeLayeredPicture renders a resource
 * at a device scale and derives from its pixels the region that is not fully clear, which
 * ShapeToPicture can then apply to a window. ScaledPictureSize finds a picture's logical size,
 * from the PNG header where possible, without rendering it.
 */
#include "backend/gtk/layered_picture.h"

#include <algorithm>
#include <cstdint>

#include "backend/gtk/device_scale.h"
#include "backend/gtk/gtk_app.h"
#include "backend/gtk/image_decode.h"
#include "backend/gtk/shape_region.h"
#include "controls/scale.h"
#include "controls/shape_runs.h"

namespace brek::gtk {

// Works in the surface's real pixels, ignoring its device scale. A pixel counts as covered from
// alpha 1 up, so soft edges belong to the region.
CairoRegionPtr RegionOfCoveredPixels(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  return RegionOfRuns(ShapeRuns({width, height}, [&](int x, int y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    return (row[x] >> 24) != 0;
  }));
}

LayeredPicture MakeLayeredPicture(int pngId, int scale) {
  LayeredPicture made;
  const auto image = CairoImage::FromResource(TheApp(), "PNG", pngId, PixelKind::Alpha, scale);
  if (!image) {
    LoadPixbufResource("PNG", pngId, "PublicData.LoadPngResource");  // logs why
    // An empty region, not a null one: null would mean "no shape" to GDK, the whole window.
    made.opaque.Reset(cairo_region_create());
    return made;
  }
  const Size logical = image->GetSize();
  made.logical = logical;
  // A 100x40 picture at scale 2 gets 200x80 pixels; the device scale set next keeps drawing
  // coordinates logical.
  made.surface.Reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, logical.cx * scale, logical.cy * scale));
  cairo_surface_set_device_scale(made.surface.Get(), scale, scale);
  {
    cairo_surface_t* set = image->SurfaceAt(scale);
    CairoPtr cr(cairo_create(made.surface.Get()));
    cairo_set_source_surface(cr.Get(), set, 0, 0);
    // At equal scales pixels map one to one, so no smoothing is wanted.
    if (SurfaceScale(set) == scale)
      cairo_pattern_set_filter(cairo_get_source(cr.Get()), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr.Get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.Get());
  }
  made.opaque = RegionOfCoveredPixels(made.surface.Get());
  return made;
}

Size ScaledPictureSize(const plat::App& app, std::string_view type, int id, int scale) {
  const scale::Artwork art = scale::ChooseArtwork({std::max(1, scale), 1});
  // A scaled set that lacks this picture, or whose bytes have no PNG header, falls through to the
  // plain set below.
  if (art.setPercent != scale::kSet100) {
    if (const auto bytes = app.FindResource(scale::ResourceType(type, art.setPercent), id)) {
      if (const auto pixels = PngPixelSize(*bytes)) {
        const scale::Scale s = scale::Scale::FromPercent(art.setPercent);
        return {scale::ToLogical(pixels->cx, s), scale::ToLogical(pixels->cy, s)};
      }
    }
  }
  const auto bytes = app.FindResource(type, id);
  if (!bytes) return {};
  if (const auto pixels = PngPixelSize(*bytes)) return *pixels;
  // Not a PNG the header can tell: the decoder can (and the picture's own
  // load reports what it finds).
  const GObjectPtr<GdkPixbuf> pixbuf = DecodePixbuf(*bytes);
  return pixbuf ? Size{gdk_pixbuf_get_width(pixbuf.Get()), gdk_pixbuf_get_height(pixbuf.Get())} : Size{};
}

// Clear pixels let input through in either case. With a compositor, alpha draws the edge and the
// outline is removed; without one, the outline has to cut it.
void ShapeToPicture(GdkWindow* window, cairo_region_t* covered) {
  SetDeviceShape(window, ShapeKind::Input, covered);
  if (gdk_screen_is_composited(gdk_window_get_screen(window)))
    SetDeviceShape(window, ShapeKind::Outline, nullptr);
  else
    SetDeviceShape(window, ShapeKind::Outline, covered);
}

}  // namespace brek::gtk
