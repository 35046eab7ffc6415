/*
 * Gives the drawn tab strip a GTK drawing area and carries out what the strip asks of windows.
 * GTK's events on the area go through static handlers to the strip; the strip calls back to size
 * itself and place pages. A page is known by its handle in m_pages, which ties it to its content
 * and, if it has one, its top-level window: Adopt moves the content into an overlay in the
 * container, ShowOnTop raises it, MakeTopLevel moves it into a window. Pages and overlays belong
 * to GTK, so weak pointers clear their entries when they die.
 */
#include "backend/gtk/tabstrip_host.h"

#include <cstdlib>
#include <stdexcept>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/device_scale.h"
#include "backend/gtk/gtk_screen.h"
#include "backend/gtk/guard.h"
#include "backend/gtk/scale_watch.h"
#include "backend/gtk/tabstrip_accessible.h"

namespace brek::gtk {
namespace {

constexpr const char* kHostKey = "brek-tab-strip-host";

// A handle that is not null must point to a live object, since the type check reads it.
GtkWidget* AsWidget(WindowHandle handle) {
  auto* widget = reinterpret_cast<GtkWidget*>(handle);
  return widget && GTK_IS_WIDGET(widget) ? widget : nullptr;
}

// Moves child under newParent (an overlay or a window), keeping it alive.
void Reparent(GtkWidget* child, GtkWidget* newParent) {
  GtkWidget* parent = gtk_widget_get_parent(child);
  if (parent == newParent) return;
  // Removing the child drops the old parent's reference, which may be the last; this one bridges
  // the gap until the new parent takes its own.
  const GObjectPtr<GtkWidget> hold(GTK_WIDGET(g_object_ref(child)));
  if (parent) gtk_container_remove(GTK_CONTAINER(parent), child);
  if (GTK_IS_OVERLAY(newParent))
    gtk_overlay_add_overlay(GTK_OVERLAY(newParent), child);
  else
    gtk_container_add(GTK_CONTAINER(newParent), child);
}

}  // namespace

GtkTabStripHost::GtkTabStripHost(plat::Graphics& graphics, bool runMode)
    : m_graphics(graphics, DisplayScale()), m_runMode(runMode), m_widget(NewTabStripArea()) {
  GtkWidget* w = m_widget.Get();
  // Handlers connected to other widgets carry the strip widget as data and find the host through
  // this key with From.
  g_object_set_data(G_OBJECT(w), kHostKey, this);
  gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                               GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK);
  m_widget.Connect("draw", G_CALLBACK(OnDraw), this);
  m_widget.Connect("button-press-event", G_CALLBACK(OnPress), this);
  m_widget.Connect("button-release-event", G_CALLBACK(OnRelease), this);
  m_widget.Connect("motion-notify-event", G_CALLBACK(OnMotion), this);
  m_widget.Connect("leave-notify-event", G_CALLBACK(OnLeave), this);
  m_widget.Connect("size-allocate", G_CALLBACK(OnAllocate), this);
  WatchScale(m_widget, this);
  // The strip is handed the host as it is built, so the widget exists first; the accessible gets
  // the strip only when it is complete.
  m_strip = std::make_unique<uTab>(*this);
  SetAccessibleStrip(w, m_strip.get());
}

GtkTabStripHost::~GtkTabStripHost() {
  // The handlers tied to the widget (containers, page windows) find no
  // host from here on.
  g_object_set_data(G_OBJECT(m_widget.Get()), kHostKey, nullptr);
  m_resizeIdle.Reset();
  // The accessible points at the strip, so it lets go before the strip is deleted.
  SetAccessibleStrip(m_widget.Get(), nullptr);
  m_strip.reset();
  // GTK clears these fields when their objects die; objects that outlive the maps would otherwise
  // write into freed memory.
  for (auto& [handle, page] : m_pages) {
    if (page.window)
      g_object_remove_weak_pointer(G_OBJECT(page.window), reinterpret_cast<gpointer*>(&page.window));
    if (page.content)
      g_object_remove_weak_pointer(G_OBJECT(page.content), reinterpret_cast<gpointer*>(&page.content));
  }
  for (auto& [container, overlay] : m_overlays)
    if (overlay) g_object_remove_weak_pointer(G_OBJECT(overlay), reinterpret_cast<gpointer*>(&overlay));
  m_widget.Reset();
}

GtkTabStripHost* GtkTabStripHost::From(gpointer widget) {
  return static_cast<GtkTabStripHost*>(g_object_get_data(G_OBJECT(widget), kHostKey));
}

void GtkTabStripHost::SetWidth(int width) {
  m_width = width;
  gtk_widget_set_size_request(m_widget.Get(), width, MetricsOf(m_strip->TabStyle()).stripHeight);
}

WindowHandle GtkTabStripHost::ParentForm() const {
  GtkWidget* top = gtk_widget_get_toplevel(m_widget.Get());
  // gtk_widget_get_toplevel answers with the topmost ancestor, the strip itself if it has no
  // parent, so the result is checked to be a real toplevel.
  if (!top || !gtk_widget_is_toplevel(top)) throw std::runtime_error("the strip sits on no window");
  return reinterpret_cast<WindowHandle>(top);
}

void GtkTabStripHost::ScaleChanged(int scale) {
  if (m_graphics.SetScale(scale) && m_strip) m_strip->OnResize();
}

double GtkTabStripHost::ScaleWidth() const {
  // While m_allocated.cx is negative, the width that was asked for stands in.
  return m_allocated.cx >= 0 ? m_allocated.cx : m_width;
}

void GtkTabStripHost::SetStripHeight(int height) {
  int width = -1;
  int old = -1;
  gtk_widget_get_size_request(m_widget.Get(), &width, &old);
  if (old == height) return;
  gtk_widget_set_size_request(m_widget.Get(), width, height);
  // A request made while the strip is being allocated is not looked at
  // again in that pass; ask for a new layout once the pass is over.
  if (!m_resizeIdle) m_resizeIdle.Reset(g_idle_add(OnResizeIdle, this));
}

gboolean GtkTabStripHost::OnResizeIdle(gpointer self) {
  Guarded("TabStrip.Relayout", [&] {
    auto* host = static_cast<GtkTabStripHost*>(self);
    host->m_resizeIdle.Forget();  // this source ends here
    gtk_widget_queue_resize(host->m_widget.Get());
  });
  return G_SOURCE_REMOVE;
}

void GtkTabStripHost::Present() {
  gtk_widget_queue_draw(m_widget.Get());
  // Every change of the tabs is drawn: assistive technologies hear of it here.
  TabStripChanged(m_widget.Get());
}

void GtkTabStripHost::WatchContainer(WindowHandle container) {
  GtkWidget* widget = AsWidget(container);
  if (!widget) return;
  // Connected to the strip widget's life: gone when the strip is.
  g_signal_connect_object(widget, "size-allocate", G_CALLBACK(OnContainerAllocate), m_widget.Get(),
                          G_CONNECT_AFTER);
}

gboolean GtkTabStripHost::OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* host = static_cast<GtkTabStripHost*>(self);
  if (!host->m_watchingOwn) return FALSE;
  CairoCanvas canvas(cr, {gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)});
  Guarded("TabStrip.Paint", [&] { host->m_strip->PaintWindow(canvas); });
  return TRUE;
}

gboolean GtkTabStripHost::OnPress(GtkWidget*, GdkEventButton* e, gpointer self) {
  auto* host = static_cast<GtkTabStripHost*>(self);
  // A double click arrives as press, release, press, double press, release;
  // the strip sees press, release, double click, release. GDK's own double
  // and triple presses are left aside: the tracker tells the second press.
  if (e->type != GDK_BUTTON_PRESS) return TRUE;
  Guarded("TabStrip.MouseDown", [&] {
    if (host->m_clicks.IsSecondPress(host->m_widget.Get(), e))
      host->m_strip->HandleDblClick();
    else
      host->m_strip->HandleMouseDown(ButtonOf(e->button), ShiftOf(e->state), static_cast<float>(e->x),
                                     static_cast<float>(e->y));
  });
  return TRUE;
}

gboolean GtkTabStripHost::OnRelease(GtkWidget*, GdkEventButton* e, gpointer self) {
  auto* host = static_cast<GtkTabStripHost*>(self);
  Guarded("TabStrip.MouseUp", [&] {
    host->m_strip->HandleMouseUp(ButtonOf(e->button), ShiftOf(e->state), static_cast<float>(e->x),
                                 static_cast<float>(e->y));
  });
  return TRUE;
}

gboolean GtkTabStripHost::OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self) {
  auto* host = static_cast<GtkTabStripHost*>(self);
  Guarded("TabStrip.MouseMove", [&] {
    host->m_strip->HandleMouseMove(ButtonsHeld(e->state), ShiftOf(e->state), static_cast<float>(e->x),
                                   static_cast<float>(e->y));
  });
  return TRUE;
}

gboolean GtkTabStripHost::OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer self) {
  auto* host = static_cast<GtkTabStripHost*>(self);
  // An inferior crossing means the pointer went into a child window and is still inside the
  // strip's area.
  if (e->detail == GDK_NOTIFY_INFERIOR || !host->m_watchingOwn || !host->m_leaveArmed) return FALSE;
  // One notification per request, as the strip asks for one at each move.
  host->m_leaveArmed = false;
  Guarded("TabStrip.MouseLeave", [&] { host->m_strip->HandleMouseLeave(); });
  return FALSE;
}

void GtkTabStripHost::OnAllocate(GtkWidget*, GdkRectangle* a, gpointer self) {
  auto* host = static_cast<GtkTabStripHost*>(self);
  // GTK may allocate again with nothing changed. The new size is stored before OnResize, so that
  // ScaleWidth answers with it.
  if (host->m_allocated == Size{a->width, a->height}) return;
  host->m_allocated = {a->width, a->height};
  Guarded("TabStrip.Resize", [&] { host->m_strip->OnResize(); });
}

void GtkTabStripHost::OnContainerAllocate(GtkWidget* container, GdkRectangle* a, gpointer widget) {
  // The data is the strip widget, not the host: null comes back once the host's destructor has
  // cleared the key.
  GtkTabStripHost* host = From(widget);
  if (!host) return;
  // An overlay this host put into a fixed-position container follows its size.
  Guarded("TabStrip.ContainerSized", [&] { host->m_strip->OnContainerSized(); });
  // A fixed-position container gives its children only their requested
  // size; the overlay of the pages covers all of it.
  const auto it = host->m_overlays.find(container);
  if (it != host->m_overlays.end() && it->second && (GTK_IS_FIXED(container) || GTK_IS_LAYOUT(container))) {
    // A child's allocation counts from the origin of the GdkWindow it lies in. A container at
    // 10,40 sized 300 by 200 gives the overlay 0,0 if it has its own window and 10,40 if it draws
    // in its parent's.
    GtkAllocation all{0, 0, a->width, a->height};
    if (!gtk_widget_get_has_window(container)) {
      all.x = a->x;
      all.y = a->y;
    }
    gtk_widget_size_allocate(it->second, &all);
  }
}

void GtkTabStripHost::OnPageWindowDestroyed(GtkWidget* window, gpointer widget) {
  Guarded("TabStrip.PageDestroyed", [&] {
    GtkTabStripHost* host = From(widget);
    if (!host) return;
    const auto it = host->m_pages.find(reinterpret_cast<WindowHandle>(window));
    if (it == host->m_pages.end()) return;
    // The page was unloaded: its content goes with it, as a child window
    // goes with its parent.
    GtkWidget* content = it->second.content;
    // The weak pointers aim at fields of the map entry, so both are taken off before the entry is
    // erased. Content still inside the window is left to the window's own destruction; content
    // moved elsewhere, as into the strip's overlay, is destroyed here.
    if (content) {
      g_object_remove_weak_pointer(G_OBJECT(content), reinterpret_cast<gpointer*>(&it->second.content));
      if (gtk_widget_get_parent(content) != window) gtk_widget_destroy(content);
    }
    if (it->second.window)
      g_object_remove_weak_pointer(G_OBJECT(it->second.window),
                                   reinterpret_cast<gpointer*>(&it->second.window));
    host->m_pages.erase(it);
  });
}

GtkWidget* GtkTabStripHost::OverlayOf(GtkWidget* container) {
  if (GTK_IS_OVERLAY(container)) return container;
  auto it = m_overlays.find(container);
  // The slot turns null when its overlay is destroyed, and then a new one is made.
  if (it != m_overlays.end() && it->second) return it->second;
  if (!GTK_IS_CONTAINER(container)) return nullptr;
  GtkWidget* overlay = gtk_overlay_new();
  if (GTK_IS_FIXED(container)) {
    gtk_fixed_put(GTK_FIXED(container), overlay, 0, 0);
  } else if (GTK_IS_LAYOUT(container)) {
    gtk_layout_put(GTK_LAYOUT(container), overlay, 0, 0);
  } else {
    gtk_container_add(GTK_CONTAINER(container), overlay);
  }
  gtk_widget_show(overlay);
  GtkWidget*& slot = m_overlays[container];
  slot = overlay;
  // The weak pointer writes to the slot's own address, so m_overlays must keep its entries in
  // place as it grows.
  g_object_add_weak_pointer(G_OBJECT(overlay), reinterpret_cast<gpointer*>(&slot));
  return overlay;
}

GtkWidget* GtkTabStripHost::ContentOf(WindowHandle page) const {
  const auto it = m_pages.find(page);
  return it == m_pages.end() ? nullptr : it->second.content;
}

Size GtkTabStripHost::ClientSize(WindowHandle container) {
  GtkWidget* widget = AsWidget(container);
  if (!widget) return {};
  return {gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
}

void GtkTabStripHost::Adopt(WindowHandle page, WindowHandle container, Size size) {
  GtkWidget* widget = AsWidget(page);
  if (!widget) return;
  auto it = m_pages.find(page);
  // Only the first adoption records the page: a window is kept with its child as the content, a
  // bare widget is its own content with no window. Later calls, as when a page comes back from a
  // window of its own, reuse the entry.
  if (it == m_pages.end()) {
    GtkWidget* window = GTK_IS_WINDOW(widget) ? widget : nullptr;
    GtkWidget* content = window ? gtk_bin_get_child(GTK_BIN(window)) : widget;
    // A window without a child is hidden but not recorded, so a later call can take it once it has
    // content.
    if (!content) {
      gtk_widget_hide(widget);
      return;
    }
    it = m_pages.emplace(page, Page{window, content}).first;
    if (window) {
      g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&it->second.window));
      g_signal_connect_object(window, "destroy", G_CALLBACK(OnPageWindowDestroyed), m_widget.Get(),
                              GConnectFlags(0));
    }
    g_object_add_weak_pointer(G_OBJECT(content), reinterpret_cast<gpointer*>(&it->second.content));
  }
  Page& p = it->second;
  if (p.window) gtk_widget_hide(p.window);
  if (!p.content) return;
  GtkWidget* overlay = container ? OverlayOf(AsWidget(container)) : nullptr;
  if (overlay) Reparent(p.content, overlay);
  // Pages fill the overlay, which covers the container: sized to it at
  // every change without a size request chasing the allocation.
  (void)size;
  gtk_widget_set_halign(p.content, GTK_ALIGN_FILL);
  gtk_widget_set_valign(p.content, GTK_ALIGN_FILL);
  // Hidden until ShowOnTop picks it, so that adopting a page does not bring it into view.
  gtk_widget_hide(p.content);
}

void GtkTabStripHost::ShowOnTop(WindowHandle page, Size) {
  GtkWidget* content = ContentOf(page);
  if (!content) return;
  GtkWidget* parent = gtk_widget_get_parent(content);
  // The overlay draws its children in order; -1 puts this one last, on top of the others.
  if (parent && GTK_IS_OVERLAY(parent)) gtk_overlay_reorder_overlay(GTK_OVERLAY(parent), content, -1);
  gtk_widget_show(content);
}

void GtkTabStripHost::MakeTopLevel(WindowHandle page, std::uint32_t) {
  const auto it = m_pages.find(page);
  if (it == m_pages.end() || !it->second.content) return;
  Page& p = it->second;
  if (!p.window) {
    // A bare widget gets a window of its own.
    p.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_add_weak_pointer(G_OBJECT(p.window), reinterpret_cast<gpointer*>(&p.window));
  }
  // The window itself stays as it was, hidden if Adopt hid it; MoveAndShow shows it at its place.
  Reparent(p.content, p.window);
  gtk_widget_show(p.content);
}

const plat::Screen& GtkTabStripHost::Screen() const {
  return TheScreen();
}

Rect GtkTabStripHost::WindowRect(WindowHandle window) {
  GtkWidget* widget = AsWidget(window);
  // A page handle is answered by its top-level window, so a bare widget given to MakeTopLevel maps
  // to the window made for it. A window at 100,50 sized 300 by 200 gives 100,50,400,250; other
  // widgets answer with their allocation.
  const auto it = m_pages.find(window);
  if (it != m_pages.end() && it->second.window) widget = it->second.window;
  if (!widget) return {};
  if (GTK_IS_WINDOW(widget)) {
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
    return {x, y, x + w, y + h};
  }
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  return {a.x, a.y, a.x + a.width, a.y + a.height};
}

void GtkTabStripHost::MoveAndShow(WindowHandle window, Point topLeft) {
  GtkWidget* widget = AsWidget(window);
  const auto it = m_pages.find(window);
  if (it != m_pages.end() && it->second.window) widget = it->second.window;
  if (!widget || !GTK_IS_WINDOW(widget)) return;
  // The position is asked for before the window appears, so that it need not jump there
  // afterwards.
  gtk_window_move(GTK_WINDOW(widget), topLeft.x, topLeft.y);
  gtk_widget_show(widget);
}

void GtkTabStripHost::Invalidate(WindowHandle window) {
  if (GtkWidget* widget = AsWidget(window)) gtk_widget_queue_draw(widget);
}

void GtkTabStripHost::Activate(WindowHandle window) {
  // Only a top-level window can be active; the strip's own window is a child.
  GtkWidget* widget = AsWidget(window);
  // gtk_window_present would show a hidden window, so those are left alone.
  if (widget && GTK_IS_WINDOW(widget) && gtk_widget_get_visible(widget))
    gtk_window_present(GTK_WINDOW(widget));
}

}  // namespace brek::gtk
