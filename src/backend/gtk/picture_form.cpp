#include "backend/gtk/picture_form.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "backend/gtk/device_scale.h"
#include "backend/gtk/gtk_app.h"
#include "backend/gtk/gtk_screen.h"
#include "backend/gtk/guard.h"
#include "backend/gtk/icon_set.h"
#include "backend/gtk/layered_picture.h"

namespace brek::gtk {
namespace {

GdkWindow* NewToplevel(const plat::FormOptions& options) {
  GdkScreen* screen = gdk_screen_get_default();
  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_TOPLEVEL;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.width = options.clientSize.cx > 0 ? options.clientSize.cx : 1;
  attributes.height = options.clientSize.cy > 0 ? options.clientSize.cy : 1;
  attributes.event_mask = GDK_EXPOSURE_MASK | GDK_STRUCTURE_MASK;
  // Per-pixel alpha needs an RGBA visual, chosen as the window is made.
  attributes.visual = gdk_screen_get_rgba_visual(screen);
  int mask = 0;
  if (attributes.visual) mask |= GDK_WA_VISUAL;
  return gdk_window_new(nullptr, &attributes, mask);
}

}  // namespace

GtkPictureForm::GtkPictureForm(const plat::FormOptions& options) : m_window(NewToplevel(options)) {
  GdkWindow* window = m_window.Get();
  if (options.frameless) gdk_window_set_decorations(window, static_cast<GdkWMDecoration>(0));
  gdk_window_set_skip_taskbar_hint(window, !options.taskbarButton);
  // A picture that takes no input and has no taskbar button needs nothing
  // of a window manager, and some place every window they manage by their
  // own rule (an XWayland desktop's may well): the window lies where it is
  // put, on every desktop, outside the manager's care.
  if (!options.taskbarButton) gdk_window_set_override_redirect(window, TRUE);
  // The program's icon, which GTK gives its own windows.
  if (GList* icons = gtk_window_get_default_icon_list()) {
    gdk_window_set_icon_list(window, icons);
    g_list_free(icons);
  }
  gdk_window_add_filter(window, OnXEvent, this);
  m_scale = std::max(1, gdk_window_get_scale_factor(window));
  TheApp().FormCreated();
}

GtkPictureForm::~GtkPictureForm() {
  gdk_window_remove_filter(m_window.Get(), OnXEvent, this);
  m_window.Reset();
  TheApp().FormDestroyed();
}

void GtkPictureForm::Show() {
  gdk_window_show(m_window.Get());
}

void GtkPictureForm::Hide() {
  gdk_window_hide(m_window.Get());
}

bool GtkPictureForm::IsVisible() const {
  return gdk_window_is_visible(m_window.Get());
}

void GtkPictureForm::SetCaption(std::string_view text) {
  gdk_window_set_title(m_window.Get(), std::string(text).c_str());
}

Rect GtkPictureForm::Bounds() const {
  GdkRectangle frame{};
  gdk_window_get_frame_extents(m_window.Get(), &frame);
  return {frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
}

void GtkPictureForm::Move(Point topLeft) {
  gdk_window_move(m_window.Get(), topLeft.x, topLeft.y);
  // A position of the program's own, which a window manager keeps.
  GdkGeometry geometry{};
  gdk_window_set_geometry_hints(m_window.Get(), &geometry, GDK_HINT_USER_POS);
}

void GtkPictureForm::CenterOnScreen() {
  const Rect screen = TheScreen().ScreenRect();
  const int w = gdk_window_get_width(m_window.Get());
  const int h = gdk_window_get_height(m_window.Get());
  Move({screen.left + (screen.Width() - w) / 2, screen.top + (screen.Height() - h) / 2});
}

void GtkPictureForm::ShowLayeredPng(int pngId) {
  m_scale = std::max(1, gdk_window_get_scale_factor(m_window.Get()));
  m_layeredPng = pngId;
  LayeredPicture picture = MakeLayeredPicture(pngId, m_scale);
  m_picture = std::move(picture.surface);
  m_opaque = std::move(picture.opaque);
  if (picture.logical.cx > 0 && picture.logical.cy > 0)
    gdk_window_resize(m_window.Get(), picture.logical.cx, picture.logical.cy);
  ApplyShapes();
  Paint();
}

void GtkPictureForm::ReleaseLayeredPng() {
  m_layeredPng = 0;
  m_picture.Reset();
  m_opaque.Reset();
}

void GtkPictureForm::ApplyShapes() {
  if (m_opaque) ShapeToPicture(m_window.Get(), m_opaque.Get());
}

void GtkPictureForm::Paint() {
  GdkWindow* window = m_window.Get();
  if (!gdk_window_is_viewable(window)) return;
  const cairo_rectangle_int_t whole{0, 0, gdk_window_get_width(window), gdk_window_get_height(window)};
  CairoRegionPtr region(cairo_region_create_rectangle(&whole));
  GdkDrawingContext* context = gdk_window_begin_draw_frame(window, region.Get());
  cairo_t* cr = gdk_drawing_context_get_cairo_context(context);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (m_picture) {
    cairo_set_source_surface(cr, m_picture.Get(), 0, 0);
  } else {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
  }
  cairo_paint(cr);
  gdk_window_end_draw_frame(window, context);
}

// The X server's expose events, before GDK turns them into events that GTK
// hands only to widgets.
GdkFilterReturn GtkPictureForm::OnXEvent(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  const auto* event = static_cast<const XEvent*>(xevent);
  if (event->type == Expose && event->xexpose.count == 0)
    Guarded("Form.Paint", [&] { static_cast<GtkPictureForm*>(self)->Paint(); });
  return GDK_FILTER_CONTINUE;
}

void GtkPictureForm::SetIconFromFile(const std::string& path, int, bool) {
  if (GList* list = LoadWindowIcons(path, m_icons)) {
    gdk_window_set_icon_list(m_window.Get(), list);
    g_list_free(list);
  }
}

void GtkPictureForm::Minimize() {
  gdk_window_iconify(m_window.Get());
}

void GtkPictureForm::Restore() {
  gdk_window_deiconify(m_window.Get());
}

}  // namespace brek::gtk
