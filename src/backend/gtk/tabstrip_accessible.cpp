#include "backend/gtk/tabstrip_accessible.h"

#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backend/gtk/guard.h"
#include "tabstrip/tab_item.h"
#include "tabstrip/utab.h"

namespace brek::gtk {
namespace {

// ---- the widget -------------------------------------------------------------

struct BrekTabArea {
  GtkDrawingArea parent;
};
struct BrekTabAreaClass {
  GtkDrawingAreaClass parent_class;
};

// ---- one tab ------------------------------------------------------------------

struct BrekTab {
  AtkObject parent;
  int index;
  bool gone;  // closed: the list no longer holds it
};
struct BrekTabClass {
  AtkObjectClass parent_class;
};

// ---- the list -------------------------------------------------------------------

struct Shown {
  std::weak_ptr<CTabItem> item;
  AtkObject* tab;  // a reference of the list's
};

struct ListState {
  uTab* strip = nullptr;
  std::vector<Shown> tabs;
  int selected = -1;
};

struct BrekTabList {
  GtkWidgetAccessible parent;
  ListState* state;
};
struct BrekTabListClass {
  GtkWidgetAccessibleClass parent_class;
};

GType brek_tab_get_type();
GType brek_tab_list_get_type();
void brek_tab_action_init(AtkActionIface* iface);
void brek_tab_list_selection_init(AtkSelectionIface* iface);

G_DEFINE_TYPE(BrekTabArea, brek_tab_area, GTK_TYPE_DRAWING_AREA)
G_DEFINE_TYPE_WITH_CODE(BrekTab, brek_tab, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, brek_tab_action_init))
G_DEFINE_TYPE_WITH_CODE(BrekTabList, brek_tab_list, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, brek_tab_list_selection_init))

ListState* StateOf(AtkObject* list) {
  return list && G_TYPE_CHECK_INSTANCE_TYPE(list, brek_tab_list_get_type())
             ? reinterpret_cast<BrekTabList*>(list)->state
             : nullptr;
}

ListState* StateOfTab(AtkObject* tab) {
  return StateOf(atk_object_get_parent(tab));
}

// ---- BrekTabArea

void brek_tab_area_class_init(BrekTabAreaClass* klass) {
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), brek_tab_list_get_type());
}
void brek_tab_area_init(BrekTabArea*) {}

// ---- BrekTab

AtkStateSet* TabStates(AtkObject* obj) {
  AtkStateSet* set = ATK_OBJECT_CLASS(brek_tab_parent_class)->ref_state_set(obj);
  auto* tab = reinterpret_cast<BrekTab*>(obj);
  if (tab->gone) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  for (AtkStateType s :
       {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_SELECTABLE})
    atk_state_set_add_state(set, s);
  const ListState* state = StateOfTab(obj);
  if (state && state->selected == tab->index) atk_state_set_add_state(set, ATK_STATE_SELECTED);
  return set;
}

gint TabIndex(AtkObject* obj) {
  return reinterpret_cast<BrekTab*>(obj)->index;
}

void brek_tab_class_init(BrekTabClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->ref_state_set = TabStates;
  atk->get_index_in_parent = TabIndex;
}
void brek_tab_init(BrekTab* tab) {
  tab->index = -1;
  tab->gone = false;
  atk_object_set_role(ATK_OBJECT(tab), ATK_ROLE_PAGE_TAB);
}

constexpr const char* kActions[] = {"click", "close"};

gint TabActions(AtkAction*) {
  return 2;
}
const gchar* TabActionName(AtkAction*, gint i) {
  return i >= 0 && i < 2 ? kActions[i] : nullptr;
}
gboolean TabAction(AtkAction* action, gint i) {
  auto* tab = reinterpret_cast<BrekTab*>(action);
  ListState* state = StateOfTab(ATK_OBJECT(action));
  if (tab->gone || !state || !state->strip || i < 0 || i > 1) return FALSE;
  // Acted on from the main loop, as a press would be: the caller (the
  // assistive technology's request) is answered first.
  struct Request {
    GObject* tab;
    int action;
  };
  auto* request = new Request{G_OBJECT(g_object_ref(tab)), i};
  g_idle_add(
      [](gpointer data) -> gboolean {
        std::unique_ptr<Request> r(static_cast<Request*>(data));
        auto* t = reinterpret_cast<BrekTab*>(r->tab);
        ListState* s = StateOfTab(ATK_OBJECT(t));
        Guarded("tab action", [&] {
          if (!t->gone && s && s->strip) {
            if (r->action == 0)
              s->strip->SelectByAction(t->index);
            else
              s->strip->CloseByAction(t->index);
          }
        });
        g_object_unref(r->tab);
        return G_SOURCE_REMOVE;
      },
      request);
  return TRUE;
}

void brek_tab_action_init(AtkActionIface* iface) {
  iface->get_n_actions = TabActions;
  iface->get_name = TabActionName;
  iface->do_action = TabAction;
}

// ---- BrekTabList

gint ListChildren(AtkObject* obj) {
  const ListState* state = StateOf(obj);
  return state ? static_cast<gint>(state->tabs.size()) : 0;
}

AtkObject* ListChild(AtkObject* obj, gint i) {
  const ListState* state = StateOf(obj);
  if (!state || i < 0 || i >= static_cast<gint>(state->tabs.size())) return nullptr;
  return ATK_OBJECT(g_object_ref(state->tabs[static_cast<std::size_t>(i)].tab));
}

void ListInitialize(AtkObject* obj, gpointer data) {
  ATK_OBJECT_CLASS(brek_tab_list_parent_class)->initialize(obj, data);
  atk_object_set_role(obj, ATK_ROLE_PAGE_TAB_LIST);
}

void DropTabs(ListState* state) {
  for (Shown& s : state->tabs) {
    reinterpret_cast<BrekTab*>(s.tab)->gone = true;
    g_object_unref(s.tab);
  }
  state->tabs.clear();
}

void ListFinalize(GObject* obj) {
  auto* list = reinterpret_cast<BrekTabList*>(obj);
  if (list->state) DropTabs(list->state);
  delete list->state;
  list->state = nullptr;
  G_OBJECT_CLASS(brek_tab_list_parent_class)->finalize(obj);
}

void brek_tab_list_class_init(BrekTabListClass* klass) {
  ATK_OBJECT_CLASS(klass)->get_n_children = ListChildren;
  ATK_OBJECT_CLASS(klass)->ref_child = ListChild;
  ATK_OBJECT_CLASS(klass)->initialize = ListInitialize;
  G_OBJECT_CLASS(klass)->finalize = ListFinalize;
}
void brek_tab_list_init(BrekTabList* list) {
  list->state = new ListState;
}

gboolean SelectionAdd(AtkSelection* sel, gint i) {
  ListState* state = StateOf(ATK_OBJECT(sel));
  if (!state || !state->strip || i < 0 || i >= static_cast<gint>(state->tabs.size())) return FALSE;
  return TabAction(ATK_ACTION(state->tabs[static_cast<std::size_t>(i)].tab), 0);
}
AtkObject* SelectionRef(AtkSelection* sel, gint i) {
  const ListState* state = StateOf(ATK_OBJECT(sel));
  if (!state || i != 0 || state->selected < 0 || state->selected >= static_cast<int>(state->tabs.size()))
    return nullptr;
  return ATK_OBJECT(g_object_ref(state->tabs[static_cast<std::size_t>(state->selected)].tab));
}
gint SelectionCount(AtkSelection* sel) {
  const ListState* state = StateOf(ATK_OBJECT(sel));
  return state && state->selected >= 0 && state->selected < static_cast<int>(state->tabs.size()) ? 1 : 0;
}
gboolean SelectionIs(AtkSelection* sel, gint i) {
  const ListState* state = StateOf(ATK_OBJECT(sel));
  return state && i >= 0 && state->selected == i;
}

void brek_tab_list_selection_init(AtkSelectionIface* iface) {
  iface->add_selection = SelectionAdd;
  iface->ref_selection = SelectionRef;
  iface->get_selection_count = SelectionCount;
  iface->is_child_selected = SelectionIs;
}

AtkObject* ListOf(GtkWidget* area) {
  if (!area || !G_TYPE_CHECK_INSTANCE_TYPE(area, brek_tab_area_get_type())) return nullptr;
  AtkObject* list = gtk_widget_get_accessible(area);
  return StateOf(list) ? list : nullptr;
}

}  // namespace

GtkWidget* NewTabStripArea() {
  return GTK_WIDGET(g_object_new(brek_tab_area_get_type(), nullptr));
}

void SetAccessibleStrip(GtkWidget* area, uTab* strip) {
  AtkObject* list = ListOf(area);
  if (!list) return;
  ListState* state = StateOf(list);
  state->strip = strip;
  if (strip) {
    TabStripChanged(area);
    return;
  }
  const int count = static_cast<int>(state->tabs.size());
  std::vector<Shown> old = std::move(state->tabs);
  state->tabs.clear();
  state->selected = -1;
  for (int i = count - 1; i >= 0; --i) {
    AtkObject* tab = old[static_cast<std::size_t>(i)].tab;
    reinterpret_cast<BrekTab*>(tab)->gone = true;
    g_signal_emit_by_name(list, "children-changed::remove", i, tab);
    g_object_unref(tab);
  }
}

void TabStripChanged(GtkWidget* area) {
  AtkObject* list = ListOf(area);
  if (!list) return;
  ListState* state = StateOf(list);
  if (!state->strip) return;
  const std::vector<std::shared_ptr<CTabItem>>& items = state->strip->TabItems().Items();
  const auto held = [&](const std::weak_ptr<CTabItem>& w) {
    const std::shared_ptr<CTabItem> item = w.lock();
    return item && std::find(items.begin(), items.end(), item) != items.end();
  };
  // Closed tabs go first, from the end, so that each index is the one the
  // list had when it went.
  for (int i = static_cast<int>(state->tabs.size()) - 1; i >= 0; --i) {
    Shown& s = state->tabs[static_cast<std::size_t>(i)];
    if (held(s.item)) continue;
    AtkObject* tab = s.tab;
    reinterpret_cast<BrekTab*>(tab)->gone = true;
    state->tabs.erase(state->tabs.begin() + i);
    if (state->selected == i) state->selected = -1;
    g_signal_emit_by_name(list, "children-changed::remove", i, tab);
    g_object_unref(tab);
  }
  // The strip's order, with new tabs made and announced where they stand.
  std::vector<Shown> now;
  std::vector<int> added;
  for (const std::shared_ptr<CTabItem>& item : items) {
    auto found = std::find_if(state->tabs.begin(), state->tabs.end(),
                              [&](const Shown& s) { return s.item.lock() == item; });
    if (found != state->tabs.end()) {
      now.push_back(*found);
      continue;
    }
    auto* tab = ATK_OBJECT(g_object_new(brek_tab_get_type(), nullptr));
    atk_object_set_parent(tab, list);
    now.push_back({item, tab});
    added.push_back(static_cast<int>(now.size()) - 1);
  }
  const int before = state->selected;
  const AtkObject* wasSelected = before >= 0 && before < static_cast<int>(state->tabs.size())
                                     ? state->tabs[static_cast<std::size_t>(before)].tab
                                     : nullptr;
  state->tabs = std::move(now);
  for (std::size_t i = 0; i < state->tabs.size(); ++i) {
    auto* tab = reinterpret_cast<BrekTab*>(state->tabs[i].tab);
    tab->index = static_cast<int>(i);
    const std::string& caption = items[i]->Caption();
    const gchar* name = atk_object_get_name(ATK_OBJECT(tab));
    if (!name || caption != name) atk_object_set_name(ATK_OBJECT(tab), caption.c_str());
  }
  for (int i : added)
    g_signal_emit_by_name(list, "children-changed::add", i, state->tabs[static_cast<std::size_t>(i)].tab);
  const int selected = state->strip->Selected();
  state->selected = selected >= 0 && selected < static_cast<int>(state->tabs.size()) ? selected : -1;
  AtkObject* isSelected =
      state->selected >= 0 ? state->tabs[static_cast<std::size_t>(state->selected)].tab : nullptr;
  if (wasSelected != isSelected) {
    if (wasSelected && !reinterpret_cast<const BrekTab*>(wasSelected)->gone)
      atk_object_notify_state_change(const_cast<AtkObject*>(wasSelected), ATK_STATE_SELECTED, FALSE);
    if (isSelected) atk_object_notify_state_change(isSelected, ATK_STATE_SELECTED, TRUE);
    g_signal_emit_by_name(list, "selection-changed");
  }
}

}  // namespace brek::gtk
