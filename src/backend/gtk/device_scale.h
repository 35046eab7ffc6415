#pragma once
// GTK's scale factor (GDK_SCALE, the monitor's scale) and the artwork drawn
// for it. Windows keep their sizes in logical pixels; their surfaces have
// this many device pixels per logical pixel, and pictures come from the
// artwork set that the display scale picks (src/controls/scale.h).
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <string_view>

#include "backend/gtk/gobject_ptr.h"
#include "controls/scale.h"
#include "platform/app.h"
#include "platform/types.h"

namespace brek::gtk {

// Device pixels per logical pixel of the display (1 when there is none).
int DisplayScale();
// Of a window: its own scale once it is on a monitor, the display's before.
int WidgetScale(GtkWidget* widget);

// A picture resource decoded from the set for `scale`: the pixels and how
// many of them make one logical pixel (the set's scale, 1 when the program
// carries no scaled set of it).
struct ScaledPixbuf {
  GObjectPtr<GdkPixbuf> pixbuf;
  double setScale = 1.0;
  // The picture's size in logical pixels (the 1x picture's size).
  Size LogicalSize() const;
};
// The picture of the set for `scale` alone: nothing at 1x, or when the
// program carries no such set of it (or it does not decode).
ScaledPixbuf DecodeScaledSet(const plat::App& app, std::string_view type, int id, int scale);
// That set's picture, else the 1x one; nothing (and a logged line) when
// neither is there or decodes.
ScaledPixbuf LoadScaledPixbuf(std::string_view type, int id, int scale, std::string_view who);

// The logical size (the 1x picture's) of the picture that LoadScaledPixbuf
// gives, read from its header where it can be, without decoding it; empty
// when there is no such picture.
Size ScaledPictureSize(const plat::App& app, std::string_view type, int id, int scale);

// The surface's device pixels per logical pixel.
double SurfaceScale(cairo_surface_t* surface);
// A device scale as a whole number of device pixels per logical pixel (the
// display's scales are whole), at least 1.
int WholeScale(double scale);
// A set's or surface's scale as the scale rule's ratio (a percentage).
scale::Scale RuleScale(double scale);

}  // namespace brek::gtk
