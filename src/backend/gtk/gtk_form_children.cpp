// Owners, colour keys, child pictures and holders, and moving of GtkForm.
#include <algorithm>
#include <cmath>
#include <string>

#include "backend/gtk/gtk_app.h"
#include "backend/gtk/gtk_form.h"
#include "backend/gtk/gtk_form_picture.h"
#include "backend/gtk/guard.h"
#include "backend/gtk/image_decode.h"

namespace brek::gtk {
namespace {

void SetSourceColor(cairo_t* cr, Color c) {
  cairo_set_source_rgb(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

}  // namespace

gboolean GtkForm::Picture::Draw(GtkWidget*, cairo_t* cr, gpointer self) {
  return Guarded("Form.PaintPicture", FALSE, [&]() -> gboolean {
    auto* p = static_cast<Picture*>(self);
    SetSourceColor(cr, p->form->m_backColor.value_or(Rgb(255, 255, 255)));
    cairo_paint(cr);
    if (p->pixbuf) {
      gdk_cairo_set_source_pixbuf(cr, p->pixbuf.Get(), 0, 0);
      cairo_paint(cr);
    }
    return TRUE;
  });
}

gboolean GtkForm::Picture::Press(GtkWidget*, GdkEventButton* e, gpointer self) {
  Guarded("Form.ChildPress", [&] {
    if (e->type == GDK_BUTTON_PRESS && e->button == 1) static_cast<Picture*>(self)->pressed = true;
  });
  return TRUE;
}

// A click is a press and a release of the left button on the picture.
gboolean GtkForm::Picture::Release(GtkWidget*, GdkEventButton* e, gpointer self) {
  return Guarded("Form.ChildClick", TRUE, [&]() -> gboolean {
    auto* p = static_cast<Picture*>(self);
    if (e->button != 1 || !p->pressed) return TRUE;
    p->pressed = false;
    const bool inside = e->x >= 0 && e->y >= 0 && e->x < p->bounds.Width() && e->y < p->bounds.Height();
    // The handler may destroy the form and this picture with it.
    if (inside && p->form->m_events) p->form->m_events->OnChildClick(p->id);
    return TRUE;
  });
}

void GtkForm::Picture::AddVisible(cairo_region_t* region, Color key) const {
  if (!pixbuf) return;
  const int w = std::min(gdk_pixbuf_get_width(pixbuf.Get()), bounds.Width());
  const int h = std::min(gdk_pixbuf_get_height(pixbuf.Get()), bounds.Height());
  const int channels = gdk_pixbuf_get_n_channels(pixbuf.Get());
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf.Get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.Get());
  const guchar* data = gdk_pixbuf_read_pixels(pixbuf.Get());
  for (int y = 0; y < h; ++y) {
    const guchar* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w;) {
      auto visible = [&](int i) {
        const guchar* px = row + static_cast<std::ptrdiff_t>(i) * channels;
        if (alpha && px[3] == 0) return false;  // shows the back colour
        return Rgb(px[0], px[1], px[2]) != key;
      };
      while (x < w && !visible(x)) ++x;
      const int start = x;
      while (x < w && visible(x)) ++x;
      if (x > start) {
        const cairo_rectangle_int_t run{bounds.left + start, bounds.top + y, x - start, 1};
        cairo_region_union_rectangle(region, &run);
      }
    }
  }
}

GtkWidget* GtkForm::Children() {
  if (!m_children) {
    // Other children of the window may have made the container already.
    if (GtkWidget* inner = gtk_bin_get_child(GTK_BIN(m_window.Get())); inner && GTK_IS_FIXED(inner)) {
      m_children = inner;
      return m_children;
    }
    m_children = gtk_fixed_new();
    if (m_options.clientSize.cx > 0 && m_options.clientSize.cy > 0)
      gtk_widget_set_size_request(m_children, m_options.clientSize.cx, m_options.clientSize.cy);
    gtk_container_add(GTK_CONTAINER(m_window.Get()), m_children);
    gtk_widget_show(m_children);
  }
  return m_children;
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
  CairoRegionPtr visible(cairo_region_create());
  if (m_backColor != m_colorKey) {
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(m_window.Get()), &w, &h);
    const cairo_rectangle_int_t all{0, 0, std::max(w, m_options.clientSize.cx),
                                    std::max(h, m_options.clientSize.cy)};
    cairo_region_union_rectangle(visible.Get(), &all);
  } else {
    if (m_children) {
      // Holders: every child of the container that is not a picture.
      GList* kids = gtk_container_get_children(GTK_CONTAINER(m_children));
      for (GList* k = kids; k; k = k->next) {
        auto* widget = static_cast<GtkWidget*>(k->data);
        if (g_object_get_data(G_OBJECT(widget), "brek-holder")) {
          int x = 0, y = 0, w = 0, h = 0;
          gtk_container_child_get(GTK_CONTAINER(m_children), widget, "x", &x, "y", &y, nullptr);
          gtk_widget_get_size_request(widget, &w, &h);
          const cairo_rectangle_int_t r{x, y, w, h};
          cairo_region_union_rectangle(visible.Get(), &r);
        }
      }
      g_list_free(kids);
    }
    for (auto& p : m_pictures) p->AddVisible(visible.Get(), *m_colorKey);
  }
  m_keyedVisible = std::move(visible);
  if (!gtk_widget_get_realized(m_window.Get())) return;
  GdkWindow* window = gtk_widget_get_window(m_window.Get());
  gdk_window_shape_combine_region(window, m_keyedVisible.Get(), 0, 0);
  gdk_window_input_shape_combine_region(window, m_keyedVisible.Get(), 0, 0);
}

void GtkForm::RemoveCaptionAndFrame() {
  gtk_window_set_decorated(GTK_WINDOW(m_window.Get()), FALSE);
}

void GtkForm::SetIconFromFile(const std::string& path, int size, bool big) {
  GError* raw = nullptr;
  GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_file_at_size(path.c_str(), size, size, &raw));
  GErrorPtr error(raw);
  if (!icon) {
    TheApp().LogEvent("Form.SetIcon: " + path + ": " + (error ? error.Get()->message : "not loaded"));
    return;
  }
  m_icons[big ? 1 : 0] = std::move(icon);
  GList* list = nullptr;
  for (auto& i : m_icons)
    if (i) list = g_list_append(list, i.Get());
  gtk_window_set_icon_list(GTK_WINDOW(m_window.Get()), list);
  g_list_free(list);
}

void GtkForm::Minimize() {
  gtk_window_iconify(GTK_WINDOW(m_window.Get()));
}

void GtkForm::Restore() {
  gtk_window_deiconify(GTK_WINDOW(m_window.Get()));
}

bool GtkForm::IsMinimized() const {
  GdkWindow* window = gtk_widget_get_window(m_window.Get());
  return window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED);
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
  if (!m_lastPress) return;
  gtk_window_begin_move_drag(GTK_WINDOW(m_window.Get()), static_cast<gint>(m_lastPress->button),
                             static_cast<gint>(m_lastPress->xRoot), static_cast<gint>(m_lastPress->yRoot),
                             m_lastPress->time);
}

void GtkForm::SetMoveFollower(WindowHandle follower) {
  g_signal_handlers_disconnect_by_func(m_window.Get(), reinterpret_cast<gpointer>(OnConfigure), this);
  m_follower = reinterpret_cast<GtkWindow*>(follower);
  if (!m_follower) return;
  m_window.Connect("configure-event", G_CALLBACK(OnConfigure), this);
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(m_window.Get()), &x, &y);
  gtk_window_move(m_follower, x, y);
}

gboolean GtkForm::OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer self) {
  Guarded("Form.MoveFollower", [&] {
    auto* form = static_cast<GtkForm*>(self);
    if (form->m_follower) {
      int x = 0, y = 0;
      gtk_window_get_position(form->m_follower, &x, &y);
      if (x != e->x || y != e->y) gtk_window_move(form->m_follower, e->x, e->y);
    }
  });
  return FALSE;
}

void GtkForm::AddPicture(int childId, Rect bounds, int bitmapId) {
  auto p = std::make_unique<Picture>();
  p->form = this;
  p->id = childId;
  p->bounds = bounds;
  // A "BITMAP" resource is the whole .bmp file on Linux.
  p->pixbuf = LoadPixbufResource("BITMAP", bitmapId, "Form.AddPicture");
  p->widget = OwnedWidget(gtk_drawing_area_new());
  gtk_widget_set_size_request(p->widget.Get(), bounds.Width(), bounds.Height());
  gtk_widget_add_events(p->widget.Get(), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  p->widget.Connect("draw", G_CALLBACK(Picture::Draw), p.get());
  p->widget.Connect("button-press-event", G_CALLBACK(Picture::Press), p.get());
  p->widget.Connect("button-release-event", G_CALLBACK(Picture::Release), p.get());
  gtk_fixed_put(GTK_FIXED(Children()), p->widget.Get(), bounds.left, bounds.top);
  gtk_widget_show(p->widget.Get());
  m_pictures.push_back(std::move(p));
  ApplyColorKey();
}

WindowHandle GtkForm::AddHolder(int childId, Rect bounds) {
  // A GtkLayout clips what it holds to its own size, so a browser placed
  // beyond its edges is cut off there.
  GtkWidget* holder = gtk_layout_new(nullptr, nullptr);
  g_object_set_data(G_OBJECT(holder), "brek-holder", GINT_TO_POINTER(childId + 1));
  gtk_widget_set_size_request(holder, bounds.Width(), bounds.Height());
  gtk_layout_set_size(GTK_LAYOUT(holder), static_cast<guint>(bounds.Width()),
                      static_cast<guint>(bounds.Height()));
  gtk_fixed_put(GTK_FIXED(Children()), holder, bounds.left, bounds.top);
  gtk_widget_show(holder);
  ApplyColorKey();
  return reinterpret_cast<WindowHandle>(holder);
}

}  // namespace brek::gtk
