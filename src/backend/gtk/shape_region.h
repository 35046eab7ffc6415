#pragma once
// Cairo regions from the core's shape runs.
#include <cairo.h>

#include <vector>

#include "backend/gtk/gobject_ptr.h"
#include "platform/types.h"

namespace brek::gtk {

// Adds the runs, moved by offset, to the region.
void AddRuns(cairo_region_t* region, const std::vector<Rect>& runs, Point offset = {});
CairoRegionPtr RegionOfRuns(const std::vector<Rect>& runs);

}  // namespace brek::gtk
