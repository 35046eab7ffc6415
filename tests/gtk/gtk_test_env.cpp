#include "gtk_test_env.h"

// After every header that names X's key events as members.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace brek::test {
namespace {

// The window manager has taken the window on: it wrote its state on it.
bool Managed(Display* x, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom state = XInternAtom(x, "WM_STATE", False);
  const bool found =
      XGetWindowProperty(x, w, state, 0, 2, False, state, &type, &format, &items, &after, &data) == Success &&
      type == state && items >= 1;
  const bool withdrawn = found && format == 32 && reinterpret_cast<const long*>(data)[0] == WithdrawnState;
  if (data) XFree(data);
  return found && !withdrawn;
}

}  // namespace

bool PumpUntilWindowManagerCaughtUp(GtkWidget* toplevel, int timeoutMs) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (!window || !GDK_IS_X11_WINDOW(window) || !gtk_widget_get_mapped(toplevel))
    return PumpUntilXHandled(timeoutMs);
  Display* x = GDK_WINDOW_XDISPLAY(window);
  const Window xid = GDK_WINDOW_XID(window);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(x, xid, &attributes) || attributes.override_redirect)
    return PumpUntilXHandled(timeoutMs);  // no window manager stands between
  if (!PumpUntil([&] { return Managed(x, xid); }, timeoutMs)) return false;
  // A request to configure the window is the window manager's to grant,
  // and it answers one that changes nothing with a configure notice of its
  // own making, in order after what it had before.
  struct Mark {
    Window window;
    bool seen = false;
  } mark{xid};
  const GdkFilterFunc filter = [](GdkXEvent* xevent, GdkEvent*, gpointer data) {
    const auto* e = static_cast<const XEvent*>(xevent);
    auto* m = static_cast<Mark*>(data);
    if (e->type == ConfigureNotify && e->xconfigure.send_event && e->xconfigure.window == m->window)
      m->seen = true;
    return GDK_FILTER_CONTINUE;
  };
  gdk_window_add_filter(window, filter, &mark);
  XWindowChanges same{};
  same.border_width = attributes.border_width;
  XConfigureWindow(x, xid, CWBorderWidth, &same);
  XFlush(x);
  const bool answered = PumpUntil([&] { return mark.seen; }, timeoutMs);
  gdk_window_remove_filter(window, filter, &mark);
  return answered && PumpUntilXHandled(timeoutMs);
}

}  // namespace brek::test
