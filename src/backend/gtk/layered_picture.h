#pragma once
// A window's layered picture: the "PNG" resource drawn at a window's device
// resolution, and the device pixels it covers (what the window's shapes
// follow). Both kinds of top-level window make theirs here.
#include <cairo.h>
#include <gdk/gdk.h>

#include <memory>
#include <string_view>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gobject_ptr.h"
#include "platform/app.h"
#include "platform/types.h"

namespace brek::gtk {

struct LayeredPicture {
  CairoSurfacePtr surface;  // ARGB32, device scale set to the window's
  CairoRegionPtr opaque;    // device pixels with any coverage
  Size logical;             // the 1x picture's size (empty without it)
};

// The picture for a window of `scale` device pixels per logical pixel: the
// set drawn for that scale pixel for pixel, another set scaled once here.
// The decoded set is dropped once drawn: a window keeps only what it shows
// (a large picture would otherwise be held twice). Without the picture
// (missing or undecodable: one log line) the surface is empty and so is the
// covered region.
LayeredPicture MakeLayeredPicture(int pngId, int scale);

// The logical size (the 1x picture's) of the picture a window of `scale`
// shows, read from its header where it can be, without decoding it; empty
// when there is no such picture.
Size ScaledPictureSize(const plat::App& app, std::string_view type, int id, int scale);

// The region of pixels whose alpha is not zero: presses anywhere else pass
// through to what lies below.
CairoRegionPtr RegionOfCoveredPixels(cairo_surface_t* surface);

// Shapes a realized window to its picture's covered device pixels: presses
// reach it only there, and without a compositor (where the alpha channel is
// not blended) its outline follows them too, so the desktop shows through
// the transparent ones.
void ShapeToPicture(GdkWindow* window, cairo_region_t* covered);

}  // namespace brek::gtk
