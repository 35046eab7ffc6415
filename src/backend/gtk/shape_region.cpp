#include "backend/gtk/shape_region.h"

namespace brek::gtk {

void AddRuns(cairo_region_t* region, const std::vector<Rect>& runs, Point offset) {
  for (const Rect& r : runs) {
    const cairo_rectangle_int_t run{r.left + offset.x, r.top + offset.y, r.Width(), r.Height()};
    cairo_region_union_rectangle(region, &run);
  }
}

CairoRegionPtr RegionOfRuns(const std::vector<Rect>& runs) {
  CairoRegionPtr region(cairo_region_create());
  AddRuns(region.Get(), runs);
  return region;
}

}  // namespace brek::gtk
