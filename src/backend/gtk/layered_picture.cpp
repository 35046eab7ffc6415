#include "backend/gtk/layered_picture.h"

#include <gdk/gdk.h>

#include <cstdint>

#include "backend/gtk/device_scale.h"
#include "backend/gtk/shape_region.h"
#include "controls/shape_runs.h"

namespace brek::gtk {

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
  const ScaledPixbuf picture = LoadScaledPixbuf("PNG", pngId, scale, "PublicData.LoadPngResource");
  if (!picture.pixbuf) {
    made.opaque.Reset(cairo_region_create());
    return made;
  }
  made.logical = picture.LogicalSize();
  made.surface.Reset(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, made.logical.cx * scale, made.logical.cy * scale));
  {
    cairo_t* cr = cairo_create(made.surface.Get());
    const double factor = scale / picture.setScale;
    if (factor != 1.0) cairo_scale(cr, factor, factor);
    gdk_cairo_set_source_pixbuf(cr, picture.pixbuf.Get(), 0, 0);
    if (factor == 1.0) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  made.opaque = RegionOfCoveredPixels(made.surface.Get());
  cairo_surface_set_device_scale(made.surface.Get(), scale, scale);
  return made;
}

}  // namespace brek::gtk
