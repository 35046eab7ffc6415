#include "backend/gtk/device_scale.h"

#include <algorithm>
#include <cmath>

#include "backend/gtk/gtk_app.h"
#include "backend/gtk/image_decode.h"
#include "controls/scale.h"

namespace brek::gtk {

int DisplayScale() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 1;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  return monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
}

int WidgetScale(GtkWidget* widget) {
  if (widget && gtk_widget_get_realized(widget)) return std::max(1, gtk_widget_get_scale_factor(widget));
  return DisplayScale();
}

Size ScaledPixbuf::LogicalSize() const {
  if (!pixbuf) return {};
  const scale::Scale s = RuleScale(setScale);
  return {scale::ToLogical(gdk_pixbuf_get_width(pixbuf.Get()), s),
          scale::ToLogical(gdk_pixbuf_get_height(pixbuf.Get()), s)};
}

ScaledPixbuf DecodeScaledSet(const plat::App& app, std::string_view type, int id, int scale) {
  const scale::Artwork art = scale::ChooseArtwork({std::max(1, scale), 1});
  if (art.setPercent == scale::kSet100) return {};
  const auto bytes = app.FindResource(scale::ResourceType(type, art.setPercent), id);
  if (!bytes) return {};
  GObjectPtr<GdkPixbuf> pixbuf = DecodePixbuf(*bytes);
  if (!pixbuf) return {};
  return {std::move(pixbuf), art.setPercent / 100.0};
}

ScaledPixbuf LoadScaledPixbuf(std::string_view type, int id, int scale, std::string_view who) {
  ScaledPixbuf set = DecodeScaledSet(TheApp(), type, id, scale);
  if (set.pixbuf) return set;
  return {LoadPixbufResource(type, id, who), 1.0};
}

Size ScaledPictureSize(const plat::App& app, std::string_view type, int id, int scale) {
  const scale::Artwork art = scale::ChooseArtwork({std::max(1, scale), 1});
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

int WholeScale(double scale) {
  return std::max(1, static_cast<int>(std::lround(scale)));
}

scale::Scale RuleScale(double scale) {
  return scale::Scale::FromPercent(static_cast<int>(std::lround(scale * 100)));
}

double SurfaceScale(cairo_surface_t* surface) {
  double x = 1.0, y = 1.0;
  if (surface) cairo_surface_get_device_scale(surface, &x, &y);
  return x > 0 ? x : 1.0;
}

}  // namespace brek::gtk
