#include "backend/gtk/window_extras.h"

#include <cmath>
#include <memory>
#include <utility>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/child_container.h"
#include "backend/gtk/device_scale.h"
#include "backend/gtk/gobject_ptr.h"
#include "backend/gtk/guard.h"
#include "backend/gtk/owned_widget.h"
#include "backend/gtk/shape_region.h"

namespace brek::gtk {

namespace {

GtkWidget* AsWidget(WindowHandle h) {
  return reinterpret_cast<GtkWidget*>(h);
}

GtkWidget* ContainerFor(WindowHandle parent) {
  return ChildContainerOf(AsWidget(parent));
}

}  // namespace

// ---- persistent surface ---------------------------------------------------------

namespace {

class GtkSurface final : public plat::WindowSurface {
 public:
  GtkSurface(GtkWidget* container, plat::Graphics& graphics, Color back)
      : m_container(GTK_WIDGET(g_object_ref(container))),
        m_graphics(graphics, WidgetScale(container)),
        m_back(back) {
    Fit();
  }
  ~GtkSurface() override { SetContainerSurface(m_container.Get(), nullptr); }
  // The container points at this surface's canvas.
  GtkSurface(const GtkSurface&) = delete;
  GtkSurface& operator=(const GtkSurface&) = delete;
  plat::Canvas& Surface() override {
    Fit();
    return *m_canvas;
  }
  void Present() override { gtk_widget_queue_draw(m_container.Get()); }

 private:
  Size Current() const {
    GtkWidget* container = m_container.Get();
    GtkWidget* top = gtk_widget_get_toplevel(container);
    int w = gtk_widget_get_allocated_width(container), h = gtk_widget_get_allocated_height(container);
    if ((w <= 1 || h <= 1) && GTK_IS_WINDOW(top)) gtk_window_get_size(GTK_WINDOW(top), &w, &h);
    return {w, h};
  }
  // At the window's size and scale. After a change of scale the old pixels
  // are shown drawn up or down until the form paints its surface again (its
  // size notice comes again, see SizeWatch).
  void Fit() {
    bool made = false;
    if (m_graphics.SetScale(WidgetScale(m_container.Get())) && m_canvas) {
      const std::unique_ptr<plat::Canvas> old = std::move(m_canvas);
      const Rect whole{0, 0, old->GetSize().cx, old->GetSize().cy};
      plat::FitCanvas(m_graphics, m_canvas, old->GetSize(), m_back);
      m_canvas->Blit(whole, *old, whole);
      made = true;
    }
    if (plat::FitCanvas(m_graphics, m_canvas, Current(), m_back) || made)
      SetContainerSurface(m_container.Get(), m_canvas.get());
  }

  GObjectPtr<GtkWidget> m_container;
  WindowGraphics m_graphics;
  Color m_back;
  std::unique_ptr<plat::Canvas> m_canvas;
};

// Size notices come from the container's allocation, one idle later, so the
// layout they start does not run inside GTK's own size allocation.
// The watch holds a reference to the container, so that its handler can
// always be disconnected, whichever of the two goes first.
class SizeWatch {
 public:
  SizeWatch(GtkWidget* container, std::function<void(Size)> onSize)
      : m_widget(GTK_WIDGET(g_object_ref(container))), m_onSize(std::move(onSize)) {
    g_signal_connect_after(container, "size-allocate", G_CALLBACK(OnAllocate), this);
    g_signal_connect(container, "notify::scale-factor", G_CALLBACK(OnScale), this);
  }
  ~SizeWatch() {
    m_idle.Reset();
    g_signal_handlers_disconnect_by_data(m_widget.Get(), this);
  }
  SizeWatch(const SizeWatch&) = delete;
  SizeWatch& operator=(const SizeWatch&) = delete;

 private:
  static void OnAllocate(GtkWidget*, GdkRectangle* a, gpointer self) {
    Guarded("Window.Resize", [&] {
      auto* w = static_cast<SizeWatch*>(self);
      if (Size{a->width, a->height} == w->m_last || w->m_idle) return;
      w->m_idle.Reset(g_idle_add(Notify, w));
    });
  }
  // The same size at another scale: the form paints its surface and places
  // its parts again, so they are drawn at the new resolution.
  static void OnScale(GObject*, GParamSpec*, gpointer self) {
    Guarded("Window.ScaleChanged", [&] {
      auto* w = static_cast<SizeWatch*>(self);
      w->m_last = {-1, -1};
      if (!w->m_idle) w->m_idle.Reset(g_idle_add(Notify, w));
    });
  }
  static gboolean Notify(gpointer self) {
    Guarded("Window.Resize", [&] {
      auto* w = static_cast<SizeWatch*>(self);
      w->m_idle.Forget();  // this source ends here
      GtkWidget* widget = w->m_widget.Get();
      const Size s{gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
      if (s == w->m_last) return;
      w->m_last = s;
      w->m_onSize(s);  // may release this watch
    });
    return G_SOURCE_REMOVE;
  }

  GObjectPtr<GtkWidget> m_widget;
  std::function<void(Size)> m_onSize;
  Size m_last{-1, -1};
  SourceId m_idle;
};

}  // namespace

std::unique_ptr<plat::WindowSurface> GtkWindowExtras::PersistentSurface(WindowHandle window,
                                                                        Color backColor) {
  return std::make_unique<GtkSurface>(ContainerFor(window), m_graphics, backColor);
}

Subscription GtkWindowExtras::WatchSize(WindowHandle window, std::function<void(Size)> onSize) {
  return Subscription::Holding(std::make_shared<SizeWatch>(ContainerFor(window), std::move(onSize)));
}

Size GtkWindowExtras::ClientSize(WindowHandle window) {
  GtkWidget* w = AsWidget(window);
  if (GTK_IS_WINDOW(w)) {
    int cx = 0, cy = 0;
    gtk_window_get_size(GTK_WINDOW(w), &cx, &cy);
    return {cx, cy};
  }
  return {gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w)};
}

// ---- shape --------------------------------------------------------------------------

cairo_region_t* RoundRectRegion(int right, int bottom, int ew, int eh) {
  cairo_region_t* region = cairo_region_create();
  // The outline runs through pixel right - 1 and bottom - 1.
  const int w = right - 1, h = bottom - 1;
  if (w <= 0 || h <= 0) return region;
  const double rx = ew / 2.0, ry = eh / 2.0;
  for (int y = 0; y < h; ++y) {
    int inset = 0;
    const double fromEdge = y < ry ? ry - (y + 0.5) : (y >= h - ry ? (y + 0.5) - (h - ry) : -1);
    if (fromEdge > 0 && ry > 0) {
      const double t = fromEdge / ry;
      inset = static_cast<int>(std::lround(rx - rx * std::sqrt(std::max(0.0, 1 - t * t))));
    }
    const cairo_rectangle_int_t row{inset, y, w - 2 * inset, 1};
    if (row.width > 0) cairo_region_union_rectangle(region, &row);
  }
  return region;
}

namespace {

constexpr char kShapeKey[] = "brek-round-shape";

// The rounded rectangle's numbers, in logical pixels; the region is cut at
// the window's device resolution whenever it is applied.
struct RoundShape {
  int right, bottom, ew, eh;
};

void ApplyShape(GtkWidget* window) {
  const auto* shape = static_cast<const RoundShape*>(g_object_get_data(G_OBJECT(window), kShapeKey));
  GdkWindow* gw = gtk_widget_get_window(window);
  if (!shape || !gw) return;
  const int s = WidgetScale(window);
  const CairoRegionPtr region(
      RoundRectRegion(shape->right * s, shape->bottom * s, shape->ew * s, shape->eh * s));
  // Without a compositor the window's outline is its shape; presses outside
  // the corners reach what lies below.
  SetDeviceShape(gw, ShapeKind::Outline, region.Get());
  SetDeviceShape(gw, ShapeKind::Input, region.Get());
}

void OnRealizeShape(GtkWidget* window, gpointer) {
  Guarded("Window.ApplyShape", [&] { ApplyShape(window); });
}

void OnShapeScale(GObject* window, GParamSpec*, gpointer) {
  Guarded("Window.ApplyShape", [&] { ApplyShape(GTK_WIDGET(window)); });
}

void FreeRoundShape(gpointer shape) {
  delete static_cast<RoundShape*>(shape);
}

}  // namespace

void GtkWindowExtras::SetRoundRectRegion(WindowHandle window, int right, int bottom, int ew, int eh) {
  GtkWidget* w = AsWidget(window);
  const bool first = g_object_get_data(G_OBJECT(w), kShapeKey) == nullptr;
  g_object_set_data_full(G_OBJECT(w), kShapeKey, new RoundShape{right, bottom, ew, eh}, FreeRoundShape);
  if (first) {
    g_signal_connect(w, "realize", G_CALLBACK(OnRealizeShape), nullptr);
    g_signal_connect(w, "notify::scale-factor", G_CALLBACK(OnShapeScale), nullptr);
  }
  ApplyShape(w);
}

void GtkWindowExtras::SetToolTip(WindowHandle control, std::string_view text) {
  GtkWidget* w = AsWidget(control);
  if (text.empty()) {
    gtk_widget_set_tooltip_text(w, nullptr);
    gtk_widget_set_has_tooltip(w, FALSE);
  } else {
    gtk_widget_set_tooltip_text(w, std::string(text).c_str());
  }
}

// ---- menu, modal loop, posted tasks -----------------------------------------------------

namespace {

struct MenuRun {
  GMainLoopPtr loop{g_main_loop_new(nullptr, FALSE)};
  int chosen = 0;
  static void OnActivate(GtkMenuItem* item, gpointer self) {
    Guarded("Menu.Activate", [&] {
      static_cast<MenuRun*>(self)->chosen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "brek-id"));
    });
  }
  // The chosen item is activated right after the menu deactivates.
  static void OnDeactivate(GtkMenuShell*, gpointer self) {
    Guarded("Menu.Deactivate", [&] { g_idle_add(Quit, self); });
  }
  static gboolean Quit(gpointer self) {
    Guarded("Menu.Quit", [&] { g_main_loop_quit(static_cast<MenuRun*>(self)->loop.Get()); });
    return G_SOURCE_REMOVE;
  }
};

}  // namespace

int GtkWindowExtras::TrackPopupMenu(WindowHandle owner, const std::vector<plat::MenuItem>& items) {
  return RunMenu(owner, items, nullptr);
}

int GtkWindowExtras::TrackPopupMenuAt(WindowHandle owner, const std::vector<plat::MenuItem>& items,
                                      Point at) {
  // A shown owner comes forward first; a hidden one stays hidden.
  if (GtkWidget* top = AsWidget(owner); top && GTK_IS_WINDOW(top) && gtk_widget_get_visible(top))
    gtk_window_present(GTK_WINDOW(top));
  return RunMenu(owner, items, &at);
}

int GtkWindowExtras::RunMenu(WindowHandle owner, const std::vector<plat::MenuItem>& items, const Point* at) {
  MenuRun run;
  OwnedWidget owned(gtk_menu_new());
  GtkWidget* menu = owned.Get();
  for (const plat::MenuItem& item : items) {
    GtkWidget* w =
        item.id == 0 ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.caption.c_str());
    g_object_set_data(G_OBJECT(w), "brek-id", GINT_TO_POINTER(item.id));
    if (item.id) g_signal_connect(w, "activate", G_CALLBACK(MenuRun::OnActivate), &run);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
  }
  gtk_widget_show_all(menu);
  if (GtkWidget* top = AsWidget(owner); top && GTK_IS_WINDOW(top))
    gtk_menu_attach_to_widget(GTK_MENU(menu), ChildContainerOf(top), nullptr);
  owned.Connect("deactivate", G_CALLBACK(MenuRun::OnDeactivate), &run);
  if (at) {
    // A point on the screen, from a message without an event of its own.
    const GdkRectangle r{at->x, at->y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), gdk_get_default_root_window(), &r, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
  } else {
    gtk_menu_popup_at_pointer(GTK_MENU(menu), gtk_get_current_event());
  }
  if (gtk_widget_get_visible(menu)) g_main_loop_run(run.loop.Get());
  return run.chosen;
}

void GtkWindowExtras::RunModal(WindowHandle dialog, WindowHandle disabled,
                               const std::function<bool()>& done) {
  // A modal window takes every press and key of the program's windows. The
  // window manager keeps it above the disabled window only as its transient
  // (its place on the screen stays the dialog's own).
  GtkWindow* w = GTK_WINDOW(AsWidget(dialog));
  GtkWidget* below = AsWidget(disabled);
  if (below && GTK_IS_WINDOW(below)) gtk_window_set_transient_for(w, GTK_WINDOW(below));
  gtk_window_set_modal(w, TRUE);
  gtk_window_present(w);
  while (!done()) gtk_main_iteration_do(TRUE);
  gtk_window_set_transient_for(w, nullptr);
}

void GtkWindowExtras::Post(std::function<void()> task) {
  PostIdle(std::move(task), "Window.Post");
}

}  // namespace brek::gtk
