#pragma once
// GTK's scale factor (GDK_SCALE, the monitor's scale). Windows keep their
// sizes in logical pixels; their surfaces have this many device pixels per
// logical pixel, and pictures come from the artwork set that the scale of
// the canvas drawing them picks (src/controls/scale.h, CairoImage).
#include <cairo.h>
#include <gtk/gtk.h>

#include "controls/scale.h"

namespace brek::gtk {

// Device pixels per logical pixel of the display (1 when there is none).
int DisplayScale();
// Of a window: its own scale once it is on a monitor, the display's before.
int WidgetScale(GtkWidget* widget);

// The surface's device pixels per logical pixel.
double SurfaceScale(cairo_surface_t* surface);
// A device scale as a whole number of device pixels per logical pixel (the
// display's scales are whole), at least 1.
int WholeScale(double scale);
// A set's or surface's scale as the scale rule's ratio (a percentage).
scale::Scale RuleScale(double scale);

}  // namespace brek::gtk
