/*
 * Reads scale factors from the GDK display, GTK widgets and cairo surfaces, falling back to 1, and
 * converts fractional scales to whole numbers or percentages.
 */
#include "backend/gtk/device_scale.h"

#include <algorithm>
#include <cmath>

#include "controls/scale.h"

namespace brek::gtk {

int DisplayScale() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 1;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A display may name no primary monitor; its first one then stands in.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  return monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
}

int WidgetScale(GtkWidget* widget) {
  if (widget && gtk_widget_get_realized(widget)) return std::max(1, gtk_widget_get_scale_factor(widget));
  return DisplayScale();
}

int WholeScale(double scale) {
  // 1.5 rounds to 2; 0.4 rounds to 0 and is raised to 1.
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
