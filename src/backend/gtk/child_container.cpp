/*
 * Gives a GTK window one fixed-position container that holds its children and paints a stored
 * canvas beneath them. Placing a child looks up the container, which is created on first use,
 * while moving a child works from the parent it really has. The canvas is kept as a raw pointer in
 * the container's object data, and the draw handler reads it at each repaint.
 */
#include "backend/gtk/child_container.h"

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/guard.h"

namespace brek::gtk {
namespace {

struct BrekFixed {
  GtkFixed parent;
};
struct BrekFixedClass {
  GtkFixedClass parent;
};

GType brek_fixed_get_type();
G_DEFINE_TYPE(BrekFixed, brek_fixed, GTK_TYPE_FIXED)

constexpr char kSurfaceKey[] = "brek-persistent-surface";

void NoSize(GtkWidget*, gint* minimum, gint* natural) {
  *minimum = *natural = 1;
}

gboolean DrawFixed(GtkWidget* widget, cairo_t* cr) {
  // The persistent image lies beneath the children.
  Guarded("Window.PaintSurface", [&] {
    // The data was stored as a plat::Canvas pointer, so it is cast back to exactly that type
    // first. CairoSource is a second base of CairoCanvas at another address, which only the
    // dynamic_cast can find. Null data fails the test below and paints nothing.
    const auto* canvas = static_cast<const plat::Canvas*>(g_object_get_data(G_OBJECT(widget), kSurfaceKey));
    if (const auto* source = dynamic_cast<const CairoSource*>(canvas); source && source->CairoSurface()) {
      cairo_save(cr);
      cairo_set_source_surface(cr, source->CairoSurface(), 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
    }
  });
  // GtkFixed's own handler draws the children, so it must run after the surface is painted.
  return GTK_WIDGET_CLASS(brek_fixed_parent_class)->draw(widget, cr);
}

void brek_fixed_class_init(BrekFixedClass* klass) {
  GtkWidgetClass* w = GTK_WIDGET_CLASS(klass);
  w->get_preferred_width = NoSize;
  w->get_preferred_height = NoSize;
  w->draw = DrawFixed;
}

void brek_fixed_init(BrekFixed*) {}

}  // namespace

GtkWidget* ChildContainerOf(GtkWidget* window) {
  if (!GTK_IS_WINDOW(window)) return window;
  if (GtkWidget* inner = gtk_bin_get_child(GTK_BIN(window))) return inner;
  GtkWidget* fixed = GTK_WIDGET(g_object_new(brek_fixed_get_type(), nullptr));
  gtk_container_add(GTK_CONTAINER(window), fixed);
  gtk_widget_show(fixed);
  return fixed;
}

void PlaceChild(GtkWidget* parent, GtkWidget* child, Point at) {
  GtkWidget* container = ChildContainerOf(parent);
  if (GTK_IS_FIXED(container))
    gtk_fixed_put(GTK_FIXED(container), child, at.x, at.y);
  else if (GTK_IS_LAYOUT(container))
    gtk_layout_put(GTK_LAYOUT(container), child, at.x, at.y);
  else if (GTK_IS_CONTAINER(container))
    gtk_container_add(GTK_CONTAINER(container), child);
}

void MoveChild(GtkWidget* child, Point at) {
  GtkWidget* parent = gtk_widget_get_parent(child);
  if (parent && GTK_IS_FIXED(parent))
    gtk_fixed_move(GTK_FIXED(parent), child, at.x, at.y);
  else if (parent && GTK_IS_LAYOUT(parent))
    gtk_layout_move(GTK_LAYOUT(parent), child, at.x, at.y);
}

void SetContainerSurface(GtkWidget* container, const plat::Canvas* surface) {
  // Takes no ownership and queues no redraw.
  g_object_set_data(G_OBJECT(container), kSurfaceKey, const_cast<plat::Canvas*>(surface));
}

}  // namespace brek::gtk
