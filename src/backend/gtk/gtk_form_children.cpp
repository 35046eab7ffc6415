// Owners, colour keys, children and moving of GtkForm.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "backend/gtk/child_container.h"
#include "backend/gtk/device_scale.h"
#include "backend/gtk/gtk_app.h"
#include "backend/gtk/gtk_child.h"
#include "backend/gtk/gtk_form.h"
#include "backend/gtk/guard.h"
#include "backend/gtk/icon_set.h"
#include "backend/gtk/image_decode.h"
#include "backend/gtk/shape_region.h"
#include "controls/shape_runs.h"

namespace brek::gtk {
namespace {

void SetSourceColor(cairo_t* cr, Color c) {
  cairo_set_source_rgb(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

}  // namespace

// ---- children ---------------------------------------------------------------

GtkChild::GtkChild(GtkForm& form, const Rect& r, Color back, std::unique_ptr<CairoImage> picture, bool panel,
                   plat::ChildEvents events)
    : m_form(&form),
      m_widget(panel ? gtk_layout_new(nullptr, nullptr) : gtk_drawing_area_new()),
      m_back(back),
      m_picture(std::move(picture)),
      m_panel(panel),
      m_events(std::move(events)) {
  GtkWidget* w = m_widget.Get();
  gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  m_widget.Connect("draw", G_CALLBACK(OnDraw), this);
  m_widget.Connect("button-press-event", G_CALLBACK(OnPress), this);
  m_widget.Connect("button-release-event", G_CALLBACK(OnRelease), this);
  m_widget.Connect("motion-notify-event", G_CALLBACK(OnMotion), this);
  Resize(r);
  PlaceChild(form.Children(), w, {r.left, r.top});
  gtk_widget_show(w);
  form.ChildAdded(this);
}

GtkChild::~GtkChild() {
  m_widget.Reset();
  if (m_form) m_form->ChildGone(this);
}

void GtkChild::Move(const Rect& r) {
  MoveChild(m_widget.Get(), {r.left, r.top});
  Resize(r);
}

void GtkChild::Resize(const Rect& r) {
  m_bounds = {r.left, r.top, r.left + std::max(0, r.Width()), r.top + std::max(0, r.Height())};
  gtk_widget_set_size_request(m_widget.Get(), m_bounds.Width(), m_bounds.Height());
  if (m_panel)
    gtk_layout_set_size(GTK_LAYOUT(m_widget.Get()), static_cast<guint>(m_bounds.Width()),
                        static_cast<guint>(m_bounds.Height()));
}

gboolean GtkChild::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  Guarded("Form.PaintChild", [&] {
    auto* c = static_cast<GtkChild*>(self);
    SetSourceColor(cr, c->m_back);
    cairo_paint(cr);
    if (c->m_picture) {
      // The set this paint's scale picks, in its own pixels: the set drawn
      // for that scale lands pixel for pixel.
      cairo_set_source_surface(cr, c->m_picture->SurfaceAt(WholeScale(SurfaceScale(cairo_get_target(cr)))), 0,
                               0);
      cairo_paint(cr);
    }
  });
  return FALSE;  // what a panel holds draws next
}

gboolean GtkChild::OnPress(GtkWidget*, GdkEventButton* e, gpointer self) {
  Guarded("Form.ChildPress", [&] {
    auto* c = static_cast<GtkChild*>(self);
    if (e->type != GDK_BUTTON_PRESS) return;
    if (e->button == 1 && c->m_events.click) c->m_pressed = true;
    if (c->m_events.mouse) {
      const auto mouse = c->m_events.mouse;  // may release this child: run from a copy
      mouse();
    }
  });
  return FALSE;
}

// A click is a press and a release of the left button on the child.
gboolean GtkChild::OnRelease(GtkWidget*, GdkEventButton* e, gpointer self) {
  return Guarded("Form.ChildClick", FALSE, [&]() -> gboolean {
    auto* c = static_cast<GtkChild*>(self);
    if (e->button != 1 || !c->m_pressed) return FALSE;
    c->m_pressed = false;
    const bool inside = e->x >= 0 && e->y >= 0 && e->x < c->m_bounds.Width() && e->y < c->m_bounds.Height();
    // The handler may release the form and this child with it: it runs
    // from a copy, so that it outlives the child it belongs to.
    if (inside && c->m_events.click) {
      const auto click = c->m_events.click;
      click();
    }
    return TRUE;
  });
}

gboolean GtkChild::OnMotion(GtkWidget*, GdkEventMotion*, gpointer self) {
  Guarded("Form.ChildMouseMove", [&] {
    auto* c = static_cast<GtkChild*>(self);
    if (c->m_events.mouse) {
      const auto mouse = c->m_events.mouse;  // may release this child: run from a copy
      mouse();
    }
  });
  return FALSE;
}

void GtkChild::AddVisible(cairo_region_t* region, Color key, int scale) const {
  if (m_panel) {
    const cairo_rectangle_int_t all{m_bounds.left * scale, m_bounds.top * scale, m_bounds.Width() * scale,
                                    m_bounds.Height() * scale};
    cairo_region_union_rectangle(region, &all);
    return;
  }
  if (!m_picture) return;
  // The pixels of the set that a paint at this scale shows.
  cairo_surface_t* surface = m_picture->SurfaceAt(scale);
  cairo_surface_flush(surface);
  const double pictureScale = SurfaceScale(surface);
  const int w = std::min(cairo_image_surface_get_width(surface),
                         static_cast<int>(std::lround(m_bounds.Width() * pictureScale)));
  const int h = std::min(cairo_image_surface_get_height(surface),
                         static_cast<int>(std::lround(m_bounds.Height() * pictureScale)));
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const auto keyPixel = static_cast<std::uint32_t>((RedOf(key) << 16) | (GreenOf(key) << 8) | BlueOf(key));
  // An RGB24 set (a picture without alpha) leaves the top byte unused.
  const bool opaque = cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32;
  const auto runs = ShapeRuns({w, h}, [&](int x, int y) {
    const std::uint32_t px =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    const std::uint32_t alpha = opaque ? 255 : px >> 24;
    if (alpha == 0) return false;  // shows the back colour
    if (alpha == 255) return (px & 0xFFFFFFu) != keyPixel;
    // Premultiplied: the colour as decoded, as near as the alpha keeps it.
    std::uint32_t rgb = 0;
    for (int shift = 0; shift <= 16; shift += 8)
      rgb |= std::min(255u, (((px >> shift) & 255) * 255 + alpha / 2) / alpha) << shift;
    return rgb != keyPixel;
  });
  const Point at{m_bounds.left * scale, m_bounds.top * scale};
  if (pictureScale == scale) {
    AddRuns(region, runs, at);
    return;
  }
  // A picture of another scale shows stretched: so does its outline.
  const double f = scale / pictureScale;
  auto edge = [f](int v) { return static_cast<int>(std::lround(v * f)); };
  std::vector<Rect> scaled;
  scaled.reserve(runs.size());
  for (const Rect& r : runs) scaled.push_back({edge(r.left), edge(r.top), edge(r.right), edge(r.bottom)});
  AddRuns(region, scaled, at);
}

GtkWidget* GtkForm::Children() {
  return ChildContainerOf(m_window.Get());
}

void GtkForm::ChildAdded(GtkChild* child) {
  m_children.push_back(child);
  ApplyColorKey();
}

void GtkForm::ChildGone(GtkChild* child) {
  m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
  ApplyColorKey();
}

void GtkForm::DetachChildren() {
  // Children the caller still holds are released after the window.
  for (GtkChild* c : m_children) c->Detach();
  m_children.clear();
}

std::unique_ptr<plat::ChildWindow> GtkForm::AddPanel(const Rect& bounds, Color back,
                                                     plat::ChildEvents events) {
  return std::make_unique<GtkChild>(*this, bounds, back, nullptr, true, std::move(events));
}

std::unique_ptr<plat::ChildWindow> GtkForm::AddPicture(const Rect& bounds, int bitmapId, Color back,
                                                       plat::ChildEvents events) {
  // A "BITMAP" resource is the whole .bmp file on Linux (a PNG in the
  // scaled sets).
  std::unique_ptr<CairoImage> picture =
      CairoImage::FromResource(TheApp(), "BITMAP", bitmapId, PixelKind::Alpha, m_scale);
  // Neither set is there or decodes: the log says which way the 1x one failed.
  if (!picture) LoadPixbufResource("BITMAP", bitmapId, "Form.AddPicture");
  return std::make_unique<GtkChild>(*this, bounds, back, std::move(picture), false, std::move(events));
}

// An owned window lies above its owner. The window manager keeps a
// transient above its parent only when the parent was known as the
// transient's parent: an owned window shown while its owner is still
// unmapped is managed as a window of its own, and the owner, mapped later,
// lands on top of it. So whenever the owner maps, the owned window names its
// parent again (the window manager reads the hint anew) and is raised.
void GtkForm::SetOwner(WindowHandle owner) {
  if (m_owner)
    g_signal_handlers_disconnect_by_func(m_owner.Get(), reinterpret_cast<gpointer>(OnOwnerMapped),
                                         m_window.Get());
  auto* widget = reinterpret_cast<GtkWidget*>(owner);
  m_owner.Reset(widget ? GTK_WIDGET(g_object_ref(widget)) : nullptr);
  gtk_window_set_transient_for(GTK_WINDOW(m_window.Get()), widget ? GTK_WINDOW(widget) : nullptr);
  // Tied to both windows' lives: it goes with whichever goes first.
  if (widget)
    g_signal_connect_object(widget, "map-event", G_CALLBACK(OnOwnerMapped), m_window.Get(), GConnectFlags(0));
}

gboolean GtkForm::OnOwnerMapped(GtkWidget* owner, GdkEvent*, gpointer window) {
  Guarded("Form.OwnerMapped", [&] {
    auto* ownedWidget = GTK_WIDGET(window);
    GdkWindow* owned = gtk_widget_get_window(ownedWidget);
    GdkWindow* parent = gtk_widget_get_window(owner);
    if (owned && parent && gtk_widget_get_mapped(ownedWidget)) {
      gdk_window_set_transient_for(owned, parent);
      gdk_window_raise(owned);
    }
  });
  return FALSE;
}

void GtkForm::SetBackColor(Color color) {
  if (!m_backColor) {
    gtk_widget_set_app_paintable(m_window.Get(), TRUE);
    m_window.Connect("draw", G_CALLBACK(OnDrawBack), this);
  }
  m_backColor = color;
  ApplyColorKey();
  gtk_widget_queue_draw(m_window.Get());
}

gboolean GtkForm::OnDrawBack(GtkWidget*, cairo_t* cr, gpointer self) {
  Guarded("Form.PaintBack", [&] {
    auto* form = static_cast<GtkForm*>(self);
    if (form->m_picture || !form->m_backColor) return;
    SetSourceColor(cr, *form->m_backColor);
    cairo_paint(cr);
  });
  return FALSE;  // the children draw next
}

// X has no colour key: the window's outline and input area become what the
// key leaves visible. The holders count as covered whatever they show.
void GtkForm::SetColorKey(Color key) {
  if (!m_colorKey) m_window.Connect("realize", G_CALLBACK(OnRealizeKeyed), this);
  m_colorKey = key;
  ApplyColorKey();
}

void GtkForm::OnRealizeKeyed(GtkWidget*, gpointer self) {
  Guarded("Form.ApplyColorKey", [&] { static_cast<GtkForm*>(self)->ApplyColorKey(); });
}

void GtkForm::ApplyColorKey() {
  if (!m_colorKey) return;
  const int scale = m_scale;
  CairoRegionPtr visible(cairo_region_create());
  if (m_backColor != m_colorKey) {
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(m_window.Get()), &w, &h);
    const cairo_rectangle_int_t all{0, 0, std::max(w, m_options.clientSize.cx) * scale,
                                    std::max(h, m_options.clientSize.cy) * scale};
    cairo_region_union_rectangle(visible.Get(), &all);
  } else {
    for (const GtkChild* c : m_children) c->AddVisible(visible.Get(), *m_colorKey, scale);
  }
  m_keyedVisible = std::move(visible);
  if (!gtk_widget_get_realized(m_window.Get())) return;
  GdkWindow* window = gtk_widget_get_window(m_window.Get());
  SetDeviceShape(window, ShapeKind::Outline, m_keyedVisible.Get());
  SetDeviceShape(window, ShapeKind::Input, m_keyedVisible.Get());
}

void GtkForm::RemoveCaptionAndFrame() {
  gtk_window_set_decorated(GTK_WINDOW(m_window.Get()), FALSE);
}

// The window manager and the task switcher choose among the sizes
// themselves: each call hands over the file's whole set, whichever size
// was asked for.
void GtkForm::SetIconFromFile(const std::string& path, int, bool) {
  if (GList* list = LoadWindowIcons(path, m_icons)) {
    gtk_window_set_icon_list(GTK_WINDOW(m_window.Get()), list);
    g_list_free(list);
  }
}

void GtkForm::Minimize() {
  gtk_window_iconify(GTK_WINDOW(m_window.Get()));
}

void GtkForm::Restore() {
  gtk_window_deiconify(GTK_WINDOW(m_window.Get()));
}

gboolean GtkForm::OnPress(GtkWidget*, GdkEventButton* e, gpointer self) {
  return Guarded("Form.MouseDown", FALSE, [&]() -> gboolean {
    auto* form = static_cast<GtkForm*>(self);
    if (e->type != GDK_BUTTON_PRESS) return FALSE;
    form->m_lastPress = Press{e->button, e->x_root, e->y_root, e->time};
    if (form->m_events)
      form->m_events->OnMouseDown(static_cast<int>(e->button),
                                  {static_cast<int>(std::lround(e->x)), static_cast<int>(std::lround(e->y))});
    return TRUE;
  });
}

void GtkForm::BeginDragMove() {
  // The press under way is the current event, whether the window or a
  // child got it (the child need not pass it on).
  Press press{};
  if (GdkEvent* event = gtk_get_current_event()) {
    if (event->type == GDK_BUTTON_PRESS)
      press = {event->button.button, event->button.x_root, event->button.y_root, event->button.time};
    gdk_event_free(event);
  }
  if (!press.button) return;
  gtk_window_begin_move_drag(GTK_WINDOW(m_window.Get()), static_cast<gint>(press.button),
                             static_cast<gint>(press.xRoot), static_cast<gint>(press.yRoot), press.time);
}

namespace {

// Where a window is on the screen. Once it is mapped the X server knows;
// gtk_window_get_position answers with what GTK last asked for, which the
// window manager may not have granted. Before that, the asked-for place is
// where it will appear.
Point PlaceOf(GtkWindow* window) {
  Point p{};
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk && gtk_widget_get_mapped(GTK_WIDGET(window)) && gdk_window_is_viewable(gdk)) {
    gdk_window_get_origin(gdk, &p.x, &p.y);
  } else {
    gtk_window_get_position(window, &p.x, &p.y);
  }
  return p;
}

// Corrections of the follower's place after its own moves, between two
// moves of the leader: a window manager that keeps refusing the place
// does not make the two windows argue for ever.
constexpr int kFollowerCorrections = 8;

}  // namespace

// Both windows are watched: the leader's moves carry the follower along, and
// the follower is put back whenever something else (the window manager
// placing it when it maps, or later) sets it elsewhere.
void GtkForm::SetMoveFollower(WindowHandle follower) {
  g_signal_handlers_disconnect_by_func(m_window.Get(), reinterpret_cast<gpointer>(OnConfigure), this);
  if (m_follower)
    g_signal_handlers_disconnect_by_func(m_follower.Get(), reinterpret_cast<gpointer>(OnFollowerConfigure),
                                         this);
  auto* widget = reinterpret_cast<GtkWidget*>(follower);
  m_follower.Reset(widget ? GTK_WIDGET(g_object_ref(widget)) : nullptr);
  if (!m_follower) return;
  gtk_widget_add_events(m_follower.Get(), GDK_STRUCTURE_MASK);
  m_window.Connect("configure-event", G_CALLBACK(OnConfigure), this);
  // Not our widget: referenced above, disconnected here when following
  // stops (at the latest when this window goes).
  g_signal_connect(m_follower.Get(), "configure-event", G_CALLBACK(OnFollowerConfigure), this);
  g_signal_connect(m_follower.Get(), "map-event", G_CALLBACK(OnFollowerConfigure), this);
  AlignFollower();
}

bool GtkForm::AlignFollower() {
  if (!m_follower) return false;
  GtkWindow* follower = GTK_WINDOW(m_follower.Get());
  const Point to = PlaceOf(GTK_WINDOW(m_window.Get()));
  const Point at = PlaceOf(follower);
  if (gtk_widget_get_mapped(m_follower.Get()) && at.x == to.x && at.y == to.y) return false;
  gtk_window_move(follower, to.x, to.y);
  return true;
}

gboolean GtkForm::OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  Guarded("Form.MoveFollower", [&] {
    auto* form = static_cast<GtkForm*>(self);
    form->m_followerCorrections = 0;
    form->AlignFollower();
  });
  return FALSE;
}

gboolean GtkForm::OnFollowerConfigure(GtkWidget*, GdkEvent*, gpointer self) {
  Guarded("Form.FollowerMoved", [&] {
    auto* form = static_cast<GtkForm*>(self);
    // Only a move made counts: the configure events that leave the
    // follower where it belongs (several come as it maps) use up nothing.
    if (form->m_followerCorrections < kFollowerCorrections && form->AlignFollower())
      ++form->m_followerCorrections;
  });
  return FALSE;
}

}  // namespace brek::gtk
