/*
 * Answers screen queries from GDK and X afresh on every call, so nothing here can go stale between
 * calls. Both rectangles come from the same chosen monitor and are turned from position and size
 * into left, top, right and bottom edges. Without a display or a monitor they are a default Rect,
 * and the cursor is reported at 0,0.
 */
#include "backend/gtk/gtk_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "controls/twips.h"

namespace brek::gtk {
namespace {

// Some set-ups mark no monitor as primary; monitor 0 stands in then. Callers must still handle
// null.
GdkMonitor* PrimaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

}  // namespace

GtkScreen& TheScreen() {
  static GtkScreen screen;
  return screen;
}

Rect GtkScreen::ScreenRect() const {
  GdkMonitor* monitor = PrimaryMonitor();
  if (!monitor) return {};
  GdkRectangle r;
  gdk_monitor_get_geometry(monitor, &r);
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

Rect GtkScreen::WorkArea() const {
  GdkMonitor* monitor = PrimaryMonitor();
  if (!monitor) return {};
  GdkRectangle r;
  gdk_monitor_get_workarea(monitor, &r);
  // The window manager's current _NET_WORKAREA, read afresh: GDK's own copy
  // may not yet follow the change whose notification we are handling.
  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) {
    Display* dpy = GDK_DISPLAY_XDISPLAY(display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom workArea = XInternAtom(dpy, "_NET_WORKAREA", False);
    // Offset 0 and length 4 fetch the first desktop's x, y, width and height.
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), workArea, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32 && count >= 4) {
      // Xlib delivers format 32 items as C longs, 8 bytes each on 64-bit Linux, so they can't be
      // read as ints.
      const long* v = reinterpret_cast<const long*>(data);
      GdkRectangle desk{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                        static_cast<int>(v[3])};
      GdkRectangle geometry;
      gdk_monitor_get_geometry(monitor, &geometry);
      GdkRectangle both;
      // The property covers the whole desktop, so it is cut to this monitor: 0,27 3840x1053 on a
      // monitor at 1920,0 1920x1080 leaves 1920,27 1920x1053. Without an overlap GDK's own answer
      // stays.
      if (gdk_rectangle_intersect(&desk, &geometry, &both)) r = both;
    }
    if (data) XFree(data);
  }
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

double GtkScreen::TwipsPerPixelX() const {
  // The resolution fonts and widgets are rendered at; none set means 96.
  GdkScreen* screen = gdk_screen_get_default();
  const double dpi = screen ? gdk_screen_get_resolution(screen) : -1.0;
  return twips::PerPixelAtDpi(dpi > 0 ? dpi : 96.0);
}

Point GtkScreen::CursorPos() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  int x = 0, y = 0;
  if (seat) gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
  return {x, y};
}

}  // namespace brek::gtk
