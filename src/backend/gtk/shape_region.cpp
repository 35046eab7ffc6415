/*
 * Builds cairo regions from rectangles and sets them as a window's shape. On X11 SetDeviceShape
 * hands device pixels straight to the server's Shape extension, since GDK's calls take logical
 * ones; elsewhere it divides by the scale and goes through GDK. In both paths a null region
 * removes the shape, while an empty one leaves nothing of it.
 */
#include "backend/gtk/shape_region.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <limits>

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

CairoRegionPtr ScaledRegion(const cairo_region_t* region, int scale) {
  CairoRegionPtr out(cairo_region_create());
  const int n = cairo_region_num_rectangles(region);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    const cairo_rectangle_int_t scaled{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
    cairo_region_union_rectangle(out.Get(), &scaled);
  }
  return out;
}

namespace {

// X rectangles have 16-bit fields: 40000 becomes 32767 here, where a plain cast would wrap it to
// -25536.
short Short(int v) {
  return static_cast<short>(
      std::clamp<int>(v, std::numeric_limits<short>::min(), std::numeric_limits<short>::max()));
}

}  // namespace

void SetDeviceShape(GdkWindow* window, ShapeKind kind, const cairo_region_t* deviceRegion) {
  if (!window) return;
  if (!GDK_IS_X11_WINDOW(window)) {
    // Another display system: its logical shapes are the nearest there is.
    const int scale = std::max(1, gdk_window_get_scale_factor(window));
    CairoRegionPtr logical(cairo_region_create());
    if (deviceRegion) {
      const int n = cairo_region_num_rectangles(deviceRegion);
      for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(deviceRegion, i, &r);
        // Edges from zero up round outwards so that no device pixel is lost: at scale 2, x 3 and
        // width 4 span 3 to 7 and become logical 1 to 4, which is device 2 to 8.
        const cairo_rectangle_int_t l{r.x / scale, r.y / scale,
                                      (r.x + r.width + scale - 1) / scale - r.x / scale,
                                      (r.y + r.height + scale - 1) / scale - r.y / scale};
        cairo_region_union_rectangle(logical.Get(), &l);
      }
    }
    // An empty logical region would cut everything away, so null is passed on as null.
    const cairo_region_t* shape = deviceRegion ? logical.Get() : nullptr;
    if (kind == ShapeKind::Outline)
      gdk_window_shape_combine_region(window, shape, 0, 0);
    else
      gdk_window_input_shape_combine_region(window, shape, 0, 0);
    return;
  }
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
  const ::Window xid = GDK_WINDOW_XID(window);
  const int shapeKind = kind == ShapeKind::Outline ? ShapeBounding : ShapeInput;
  if (!deviceRegion) {
    XShapeCombineMask(display, xid, shapeKind, 0, 0, None, ShapeSet);
    return;
  }
  const int n = cairo_region_num_rectangles(deviceRegion);
  // With no rectangles n is 0 and ShapeSet makes the shape empty, unlike None above, which takes
  // it away.
  std::vector<XRectangle> rects(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(deviceRegion, i, &r);
    rects[static_cast<std::size_t>(i)] = {Short(r.x), Short(r.y), static_cast<unsigned short>(Short(r.width)),
                                          static_cast<unsigned short>(Short(r.height))};
  }
  // Unsorted promises the server nothing about the order of the rectangles.
  XShapeCombineRectangles(display, xid, shapeKind, 0, 0, rects.data(), n, ShapeSet, Unsorted);
}

}  // namespace brek::gtk
