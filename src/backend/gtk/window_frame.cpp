#include "backend/gtk/window_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "backend/gtk/guard.h"

namespace brek::gtk {
namespace {

constexpr int kOutlineThickness = 2;

gboolean DrawBar(GtkWidget* widget, cairo_t* cr, gpointer) {
  return Guarded("Frame.PaintOutline", FALSE, [&]() -> gboolean {
    // A dark and a light line side by side stay visible over any background.
    const int w = gtk_widget_get_allocated_width(widget);
    const int h = gtk_widget_get_allocated_height(widget);
    cairo_set_source_rgb(cr, 0x20 / 255.0, 0x20 / 255.0, 0x20 / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
    if (w > h)
      cairo_rectangle(cr, 0, h / 2.0, w, h / 2.0);
    else
      cairo_rectangle(cr, w / 2.0, 0, w / 2.0, h);
    cairo_fill(cr);
    return TRUE;
  });
}

OwnedWidget NewBar() {
  OwnedWidget bar(gtk_window_new(GTK_WINDOW_POPUP));  // override-redirect
  gtk_widget_set_app_paintable(bar.Get(), TRUE);
  gtk_window_set_accept_focus(GTK_WINDOW(bar.Get()), FALSE);
  bar.Connect("draw", G_CALLBACK(DrawBar), nullptr);
  return bar;
}

void PlaceBar(GtkWidget* bar, int x, int y, int w, int h) {
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  gtk_window_move(GTK_WINDOW(bar), x, y);
  gtk_window_resize(GTK_WINDOW(bar), w, h);
  gtk_widget_set_size_request(bar, w, h);
  if (!gtk_widget_get_visible(bar)) gtk_widget_show(bar);
  gtk_widget_queue_draw(bar);
}

}  // namespace

const char* CursorName(plat::Cursor c) {
  switch (c) {
    case plat::Cursor::SizeNS:
      return "ns-resize";
    case plat::Cursor::SizeNESW:
      return "nesw-resize";
    case plat::Cursor::SizeWE:
      return "ew-resize";
    case plat::Cursor::SizeNWSE:
      return "nwse-resize";
    case plat::Cursor::Arrow:
      break;
  }
  return "default";
}

GtkWindowFrame::GtkWindowFrame(GtkWidget* window, plat::FrameEvents* events)
    : m_window(GTK_WIDGET(g_object_ref(window))), m_events(events) {
  GtkWindow* w = GTK_WINDOW(window);
  gtk_window_set_decorated(w, FALSE);
  gtk_window_set_skip_taskbar_hint(w, FALSE);
  // The frame rules size the window; the window manager draws no border.
  gtk_window_set_resizable(w, TRUE);
  gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_STRUCTURE_MASK);
  // "event" runs before the specific signals, as a hook runs before the
  // window's own procedure.
  g_signal_connect(window, "event", G_CALLBACK(OnEvent), this);
  GdkScreen* screen = gtk_widget_get_screen(window);
  g_signal_connect(screen, "monitors-changed", G_CALLBACK(OnScreenChanged), this);
  g_signal_connect(screen, "size-changed", G_CALLBACK(OnScreenChanged), this);
  // The work area is announced by the window manager on the root window.
  m_root = gdk_screen_get_root_window(screen);
  if (GDK_IS_X11_WINDOW(m_root)) {
    gdk_window_set_events(
        m_root, static_cast<GdkEventMask>(gdk_window_get_events(m_root) | GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(m_root, RootFilter, this);
  } else {
    m_root = nullptr;
  }
  for (auto& bar : m_outline) bar = NewBar();
}

GtkWindowFrame::~GtkWindowFrame() {
  HideOutline();
  if (m_root) gdk_window_remove_filter(m_root, RootFilter, this);
  m_workAreaTimer.Reset();
  g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(m_window.Get()), this);
  g_signal_handlers_disconnect_by_data(m_window.Get(), this);
  for (GdkWindow* gw : SurfaceWindows())
    if (gw) gdk_window_set_cursor(gw, nullptr);
}

Rect GtkWindowFrame::WindowRect() const {
  GdkWindow* gw = gtk_widget_get_window(m_window.Get());
  if (gw && gtk_widget_get_realized(m_window.Get())) {
    // Asks the server, so a move that has just been made is already seen.
    GdkRectangle r;
    gdk_window_get_frame_extents(gw, &r);
    return {r.x, r.y, r.x + r.width, r.y + r.height};
  }
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(GTK_WINDOW(m_window.Get()), &x, &y);
  gtk_window_get_size(GTK_WINDOW(m_window.Get()), &w, &h);
  return {x, y, x + w, y + h};
}

void GtkWindowFrame::MoveWindow(const Rect& r) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  GtkWindow* w = GTK_WINDOW(m_window.Get());
  gtk_window_move(w, r.left, r.top);
  gtk_window_resize(w, r.Width(), r.Height());
  gtk_widget_queue_draw(m_window.Get());
}

bool GtkWindowFrame::IsMinimized() const {
  GdkWindow* gw = gtk_widget_get_window(m_window.Get());
  return gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED);
}

void GtkWindowFrame::SetMousePointer(plat::Cursor c) {
  m_pointer = c;
  ApplyPointer();
}

std::array<GdkWindow*, 2> GtkWindowFrame::SurfaceWindows() const {
  // The window's own surface: the top-level window and, when the form's
  // children sit in a container with a window of its own, that window.
  std::array<GdkWindow*, 2> windows{gtk_widget_get_window(m_window.Get()), nullptr};
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(m_window.Get()));
  if (child && gtk_widget_get_realized(child)) {
    if (GTK_IS_LAYOUT(child))
      windows[1] = gtk_layout_get_bin_window(GTK_LAYOUT(child));
    else if (gtk_widget_get_has_window(child))
      windows[1] = gtk_widget_get_window(child);
  }
  return windows;
}

bool GtkWindowFrame::IsOwnSurface(GdkWindow* w) const {
  if (!w) return false;
  for (GdkWindow* own : SurfaceWindows())
    if (own == w) return true;
  return false;
}

void GtkWindowFrame::ApplyPointer() {
  for (GdkWindow* gw : SurfaceWindows()) {
    if (!gw) continue;
    GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(gdk_window_get_display(gw), CursorName(m_pointer)));
    gdk_window_set_cursor(gw, cursor.Get());
  }
}

void GtkWindowFrame::ShowOutline(const Rect& r) {
  const int t = kOutlineThickness;
  PlaceBar(m_outline[0].Get(), r.left, r.top, r.Width(), t);
  PlaceBar(m_outline[1].Get(), r.right - t, r.top, t, r.Height());
  PlaceBar(m_outline[2].Get(), r.left, r.bottom - t, r.Width(), t);
  PlaceBar(m_outline[3].Get(), r.left, r.top, t, r.Height());
  m_outlineShown = true;
}

void GtkWindowFrame::HideOutline() {
  if (!m_outlineShown) return;
  for (OwnedWidget& bar : m_outline) gtk_widget_hide(bar.Get());
  m_outlineShown = false;
}

gboolean GtkWindowFrame::OnEvent(GtkWidget*, GdkEvent* event, gpointer data) {
  // A close whose handler failed keeps the window: its owner destroys it.
  const gboolean unhandled = event->type == GDK_DELETE ? TRUE : FALSE;
  return Guarded("Frame.WindowEvent", unhandled,
                 [&] { return static_cast<GtkWindowFrame*>(data)->Dispatch(event); });
}

gboolean GtkWindowFrame::Dispatch(GdkEvent* event) {
  const bool own = IsOwnSurface(event->any.window);
  switch (event->type) {
    case GDK_DELETE:
      // The system close command.
      return m_events->OnSystemClose() ? TRUE : FALSE;
    case GDK_MOTION_NOTIFY:
      // Only the window's own surface counts; while sizing the implicit grab
      // keeps the events on it outside the window too.
      if (own) m_events->OnMouseMove((event->motion.state & GDK_BUTTON1_MASK) != 0);
      break;
    case GDK_BUTTON_PRESS:
      if (own && event->button.button == 1) m_events->OnLeftButtonDown();
      break;
    case GDK_BUTTON_RELEASE:
      if (own && event->button.button == 1) m_events->OnLeftButtonUp();
      break;
    case GDK_GRAB_BROKEN:
      if (m_outlineShown) m_events->OnLeftButtonUp();
      break;
    case GDK_LEAVE_NOTIFY:
      // Child surfaces inherit the window's pointer; entering one brings the
      // arrow back until the pointer is over the window's own surface again.
      if (own && event->crossing.detail == GDK_NOTIFY_INFERIOR && !m_outlineShown)
        gdk_window_set_cursor(event->crossing.window, nullptr);
      break;
    case GDK_ENTER_NOTIFY:
      if (own) ApplyPointer();
      break;
    default:
      break;
  }
  return FALSE;
}

void GtkWindowFrame::OnScreenChanged(GdkScreen*, gpointer self) {
  Guarded("Frame.SettingChange", [&] { static_cast<GtkWindowFrame*>(self)->m_events->OnSettingChange(); });
}

GdkFilterReturn GtkWindowFrame::RootFilter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  Guarded("Frame.WorkAreaChange", [&] {
    auto* self = static_cast<GtkWindowFrame*>(data);
    auto* xe = static_cast<XEvent*>(xevent);
    if (xe->type != PropertyNotify) return;
    static Atom workArea = None;
    if (workArea == None) workArea = XInternAtom(xe->xproperty.display, "_NET_WORKAREA", False);
    // The window manager rearranges its windows around the change; acting
    // once it has settled keeps a resize from meeting the old struts.
    if (xe->xproperty.atom == workArea) {
      self->m_workAreaTimer.Reset(g_timeout_add(100, OnWorkAreaSettled, self));
    }
  });
  return GDK_FILTER_CONTINUE;
}

gboolean GtkWindowFrame::OnWorkAreaSettled(gpointer data) {
  Guarded("Frame.SettingChange", [&] {
    auto* self = static_cast<GtkWindowFrame*>(data);
    self->m_workAreaTimer.Forget();  // this source ends here
    self->m_events->OnSettingChange();
  });
  return G_SOURCE_REMOVE;
}

std::unique_ptr<plat::WindowFrame> GtkWindowFrameFactory::SetWindowStyle(WindowHandle window,
                                                                         plat::FrameEvents* events) {
  return std::make_unique<GtkWindowFrame>(reinterpret_cast<GtkWidget*>(window), events);
}

}  // namespace brek::gtk
