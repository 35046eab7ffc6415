#pragma once
// What assistive technologies were last told of a strip's tabs, and what
// changed since: both backends raise their accessibility events (ATK
// signals, MSAA window events) from this one comparison, at every drawing of
// the strip (TabHost::Present).
//
//   TabChanges c = mirror.Follow(strip.TabItems().Items(), strip.Selected());
//   for (int i : c.removed) ... // the list as told loses tab i
//   for (int i : c.added) ...   // the strip's tab i is new
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brek {

class CTabItem;

struct TabChanges {
  // Tabs gone, highest first: each index is the one the tab had in the list
  // as told when it went (the lower ones are still there).
  std::vector<std::int32_t> removed;
  // Tabs new, lowest first, by their index in the strip: inserted in this
  // order into what is left after the removals, they give the strip's list.
  std::vector<std::int32_t> added;
  // Tabs kept whose caption changed, by their index in the strip.
  std::vector<std::int32_t> renamed;
  // The selected tab is another one (or there is none, or one again).
  bool selectionChanged = false;
  // The kept tab that lost the selection (its index in the strip), else -1.
  std::int32_t unselected = -1;
  // The strip's selected tab, -1 when there is none.
  std::int32_t selected = -1;

  bool Empty() const { return removed.empty() && added.empty() && renamed.empty() && !selectionChanged; }
};

class TabMirror {
 public:
  // Compares the strip's tabs and selection with what was told, and takes
  // them as told. A tab that moved (it comes before a tab that stood before
  // it) counts as removed and added again.
  TabChanges Follow(const std::vector<std::shared_ptr<CTabItem>>& items, std::int32_t selected);
  // The strip goes: every tab told is removed.
  TabChanges Forget();
  std::int32_t Count() const { return static_cast<std::int32_t>(m_told.size()); }

 private:
  struct Told {
    std::weak_ptr<CTabItem> item;
    std::string caption;
  };
  std::vector<Told> m_told;
  std::weak_ptr<CTabItem> m_selected;
  bool m_hasSelected = false;  // told a selection (its tab may be freed since)
};

}  // namespace brek
