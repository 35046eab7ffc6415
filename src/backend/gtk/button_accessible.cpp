/*
 * Makes a drawing area appear to assistive technology as a push button with one action. The press
 * handler is kept as object data on the widget, so the accessible holds no state of its own and
 * finds the handler through its widget. A requested action is queued on the main loop and not run
 * inside the accessibility call.
 */
#include "backend/gtk/button_accessible.h"

#include <gtk/gtk-a11y.h>

#include <memory>

#include "backend/gtk/guard.h"

namespace brek::gtk {
namespace {

constexpr const char* kPressKey = "brek-button-press";

struct BrekButtonArea {
  GtkDrawingArea parent;
};
struct BrekButtonAreaClass {
  GtkDrawingAreaClass parent_class;
};
struct BrekButtonAccessible {
  GtkWidgetAccessible parent;
};
struct BrekButtonAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

GType brek_button_accessible_get_type();
// Declared ahead because the type macro below names it before its definition.
void brek_button_action_init(AtkActionIface* iface);

G_DEFINE_TYPE(BrekButtonArea, brek_button_area, GTK_TYPE_DRAWING_AREA)
G_DEFINE_TYPE_WITH_CODE(BrekButtonAccessible, brek_button_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, brek_button_action_init))

void brek_button_area_class_init(BrekButtonAreaClass* klass) {
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), brek_button_accessible_get_type());
}
void brek_button_area_init(BrekButtonArea*) {}

void ButtonInitialize(AtkObject* obj, gpointer data) {
  // The parent's setup runs first, so that the role set after it is the one that stays.
  ATK_OBJECT_CLASS(brek_button_accessible_parent_class)->initialize(obj, data);
  atk_object_set_role(obj, ATK_ROLE_PUSH_BUTTON);
}
void brek_button_accessible_class_init(BrekButtonAccessibleClass* klass) {
  ATK_OBJECT_CLASS(klass)->initialize = ButtonInitialize;
}
void brek_button_accessible_init(BrekButtonAccessible*) {}

gint Actions(AtkAction*) {
  return 1;
}
const gchar* ActionName(AtkAction*, gint i) {
  return i == 0 ? "press" : nullptr;
}
// TRUE means the press was queued, not that it has run; a nonzero index, a vanished widget or a
// missing handler gives FALSE.
gboolean DoAction(AtkAction* action, gint i) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
  if (i != 0 || !widget || !g_object_get_data(G_OBJECT(widget), kPressKey)) return FALSE;
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<GtkWidget*>(data);
        // Looked up again, since the handler may have been replaced or removed while the press
        // waited.
        if (auto* press = static_cast<std::function<void()>*>(g_object_get_data(G_OBJECT(w), kPressKey)))
          Guarded("button action", [&] { (*press)(); });
        return G_SOURCE_REMOVE;
      },
      g_object_ref(widget), g_object_unref);
  return TRUE;
}
void brek_button_action_init(AtkActionIface* iface) {
  iface->get_n_actions = Actions;
  iface->get_name = ActionName;
  iface->do_action = DoAction;
}

}  // namespace

GtkWidget* NewButtonArea() {
  return GTK_WIDGET(g_object_new(brek_button_area_get_type(), nullptr));
}

// The area owns the copy, which is deleted when replaced or when the area is finalized. An empty
// function stores null, which removes the key, and DoAction then refuses.
void SetButtonPress(GtkWidget* area, std::function<void()> onPress) {
  auto* held = onPress ? new std::function<void()>(std::move(onPress)) : nullptr;
  g_object_set_data_full(G_OBJECT(area), kPressKey, held,
                         [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void SetButtonName(GtkWidget* area, const std::string& name) {
  atk_object_set_name(gtk_widget_get_accessible(area), name.c_str());
}

}  // namespace brek::gtk
