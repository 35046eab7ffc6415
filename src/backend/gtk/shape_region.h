#pragma once
// Cairo regions from the core's shape runs.
#include <cairo.h>
#include <gdk/gdk.h>

#include <vector>

#include "backend/gtk/gobject_ptr.h"
#include "platform/types.h"

namespace brek::gtk {

// Adds the runs, moved by offset, to the region.
void AddRuns(cairo_region_t* region, const std::vector<Rect>& runs, Point offset = {});
CairoRegionPtr RegionOfRuns(const std::vector<Rect>& runs);
// The region with every rectangle's edges multiplied by scale.
CairoRegionPtr ScaledRegion(const cairo_region_t* region, int scale);

// A top-level window's outline (what it shows) or input area (where presses
// reach it), given in the window's device pixels so that it follows pictures
// drawn at the device resolution; a null region removes it. GDK's own
// shapes are in logical pixels.
enum class ShapeKind { Outline, Input };
void SetDeviceShape(GdkWindow* window, ShapeKind kind, const cairo_region_t* deviceRegion);

}  // namespace brek::gtk
