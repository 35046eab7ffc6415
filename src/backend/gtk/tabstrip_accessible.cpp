/*
 * Describes the drawn tab strip to assistive technologies with three GObject types: a drawing
 * area, the list that is its accessible, and one object for each tab. The strip's changes arrive
 * through TabStripChanged, which has the mirror compare them with what was last told and lets
 * Apply bring the list up to date and raise the signals. Requests go the other way: a tab's action
 * is queued for the main loop and then calls the strip. The list holds a bare pointer to the
 * strip, so SetAccessibleStrip must get null before the strip dies.
 */
#include "backend/gtk/tabstrip_accessible.h"

#include <gtk/gtk-a11y.h>

#include <memory>
#include <vector>

#include "backend/gtk/guard.h"
#include "tabstrip/tab_item.h"
#include "tabstrip/tab_mirror.h"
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
  // Position in the list's tabs, -1 until Apply numbers it; the actions pass it to the strip.
  int index;
  bool gone;  // closed: the list no longer holds it
};
struct BrekTabClass {
  AtkObjectClass parent_class;
};

// ---- the list -------------------------------------------------------------------

struct ListState {
  // Null before SetAccessibleStrip sets it and after the strip is taken away.
  uTab* strip = nullptr;
  TabMirror told;                // what listeners were told of the strip
  std::vector<AtkObject*> tabs;  // references of the list's, in the strip's order as told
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
  // A null object or one of another type gives null, so StateOfTab can pass on whatever parent a
  // tab has.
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
  // A closed tab may outlive its place in the list through a reference held elsewhere; its index
  // is stale by then, so it reports defunct and none of the states below.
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
  // The reference keeps the tab alive until the idle call, even if it closes first. TRUE then says
  // only that the request was queued.
  auto* request = new Request{G_OBJECT(g_object_ref(tab)), i};
  g_idle_add(
      [](gpointer data) -> gboolean {
        std::unique_ptr<Request> r(static_cast<Request*>(data));
        auto* t = reinterpret_cast<BrekTab*>(r->tab);
        ListState* s = StateOfTab(ATK_OBJECT(t));
        Guarded("tab action", [&] {
          // Looked at again, as the tab may have closed or the strip gone since the request was
          // queued; the index is read now too, because tabs may have moved.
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
  return ATK_OBJECT(g_object_ref(state->tabs[static_cast<std::size_t>(i)]));
}

void ListInitialize(AtkObject* obj, gpointer data) {
  ATK_OBJECT_CLASS(brek_tab_list_parent_class)->initialize(obj, data);
  atk_object_set_role(obj, ATK_ROLE_PAGE_TAB_LIST);
}

// Marks each tab before releasing it, because a listener or a queued action may still hold a
// reference and must find it gone. Raises no signals: it runs while the list is being finalized.
void DropTabs(ListState* state) {
  for (AtkObject* tab : state->tabs) {
    reinterpret_cast<BrekTab*>(tab)->gone = true;
    g_object_unref(tab);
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
  // GObject zeroes the instance and runs no C++ constructors, so the state with its vector and
  // mirror is made with new and deleted in ListFinalize.
  list->state = new ListState;
}

gboolean SelectionAdd(AtkSelection* sel, gint i) {
  ListState* state = StateOf(ATK_OBJECT(sel));
  if (!state || !state->strip || i < 0 || i >= static_cast<gint>(state->tabs.size())) return FALSE;
  // Selecting is the tab's click action, so it too happens later from the main loop.
  return TabAction(ATK_ACTION(state->tabs[static_cast<std::size_t>(i)]), 0);
}
AtkObject* SelectionRef(AtkSelection* sel, gint i) {
  const ListState* state = StateOf(ATK_OBJECT(sel));
  // i counts among the selected tabs, and there is at most one, so only 0 can answer.
  if (!state || i != 0 || state->selected < 0 || state->selected >= static_cast<int>(state->tabs.size()))
    return nullptr;
  return ATK_OBJECT(g_object_ref(state->tabs[static_cast<std::size_t>(state->selected)]));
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

// Brings the list's children to what changed and raises the signals:
// removals and additions (in the order the changes list them), names, then
// the selection.
void Apply(AtkObject* list, ListState* state, const TabChanges& changes,
           const std::vector<std::shared_ptr<CTabItem>>& items) {
  // Positions shift below, and a listener called by the remove signal could find the old number on
  // the wrong tab.
  state->selected = -1;
  // Each position counts in the list as the removals before it left it. To take B and C out of A B
  // C D the order must be 2, then 1; with 1 first, 2 would hit D.
  for (std::int32_t i : changes.removed) {
    AtkObject* tab = state->tabs[static_cast<std::size_t>(i)];
    reinterpret_cast<BrekTab*>(tab)->gone = true;
    state->tabs.erase(state->tabs.begin() + i);
    g_signal_emit_by_name(list, "children-changed::remove", i, tab);
    g_object_unref(tab);
  }
  // Here i is both the place in items and the place to insert at, so the positions must rise: tab
  // A becomes X A Y by inserting at 0, then 2, while 2 first would lie past the end.
  for (std::int32_t i : changes.added) {
    auto* tab = ATK_OBJECT(g_object_new(brek_tab_get_type(), nullptr));
    atk_object_set_parent(tab, list);
    atk_object_set_name(tab, items[static_cast<std::size_t>(i)]->Caption().c_str());
    state->tabs.insert(state->tabs.begin() + i, tab);
  }
  for (std::size_t i = 0; i < state->tabs.size(); ++i)
    reinterpret_cast<BrekTab*>(state->tabs[i])->index = static_cast<int>(i);
  for (std::int32_t i : changes.renamed)
    atk_object_set_name(state->tabs[static_cast<std::size_t>(i)],
                        items[static_cast<std::size_t>(i)]->Caption().c_str());
  // Raised once all tabs are in place and numbered, so that a listener asking back sees the
  // finished list.
  for (std::int32_t i : changes.added)
    g_signal_emit_by_name(list, "children-changed::add", i, state->tabs[static_cast<std::size_t>(i)]);
  // Stored before the notices, so that a tab asked for its states answers as the notice says.
  state->selected = changes.selected;
  if (!changes.selectionChanged) return;
  if (changes.unselected >= 0)
    atk_object_notify_state_change(state->tabs[static_cast<std::size_t>(changes.unselected)],
                                   ATK_STATE_SELECTED, FALSE);
  if (changes.selected >= 0)
    atk_object_notify_state_change(state->tabs[static_cast<std::size_t>(changes.selected)],
                                   ATK_STATE_SELECTED, TRUE);
  g_signal_emit_by_name(list, "selection-changed");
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
  // Without a strip, Forget's changes are applied with no items, so they may hold removals but no
  // additions or names.
  if (strip)
    TabStripChanged(area);
  else
    Apply(list, state, state->told.Forget(), {});
}

void TabStripChanged(GtkWidget* area) {
  AtkObject* list = ListOf(area);
  if (!list) return;
  ListState* state = StateOf(list);
  if (!state->strip) return;
  const std::vector<std::shared_ptr<CTabItem>>& items = state->strip->TabItems().Items();
  // The changes' positions are used on tabs unchecked, so the mirror and tabs must stay in step:
  // each result is applied once.
  Apply(list, state, state->told.Follow(items, state->strip->Selected()), items);
}

}  // namespace brek::gtk
