/*
 * Compares the strip's current tabs with a remembered list of weak item references and captions,
 * and returns the difference as removals, additions, renames and a selection change. Follow first
 * decides which remembered tabs stay, derives the rest from that, and then replaces the remembered
 * state. A difference is therefore reported once, and the caller has to pass on each result.
 */
#include "tabstrip/tab_mirror.h"

#include <algorithm>

#include "tabstrip/tab_item.h"

namespace brek {

TabChanges TabMirror::Follow(const std::vector<std::shared_ptr<CTabItem>>& items, std::int32_t selected) {
  TabChanges changes;
  // The told tabs that stay: still in the strip, and after the previous one
  // that stays.
  std::vector<bool> kept(items.size(), false);
  std::vector<bool> stays(m_told.size(), false);
  std::ptrdiff_t last = -1;
  // A told tab stays only if its new position lies beyond that of the last one kept. Told A, B, C
  // and now B, A, C: A is kept at 1, B at 0 is not, C is kept at 2, giving removed {1} and added
  // {0}.
  for (std::size_t i = 0; i < m_told.size(); ++i) {
    const std::shared_ptr<CTabItem> item = m_told[i].item.lock();
    if (!item) continue;
    const auto at = std::find(items.begin(), items.end(), item);
    if (at == items.end() || at - items.begin() <= last) continue;
    last = at - items.begin();
    kept[static_cast<std::size_t>(last)] = true;
    stays[i] = true;
  }
  for (std::size_t i = m_told.size(); i-- > 0;)
    if (!stays[i]) changes.removed.push_back(static_cast<std::int32_t>(i));

  std::vector<Told> now;
  now.reserve(items.size());
  // Kept tabs have the same order in both lists, so one forward walk pairs each with its told
  // entry.
  std::size_t told = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    if (!kept[i]) {
      changes.added.push_back(index);
    } else {
      while (!stays[told]) ++told;
      if (m_told[told].caption != items[i]->Caption()) changes.renamed.push_back(index);
      ++told;
    }
    now.push_back({items[i], items[i]->Caption()});
  }
  m_told = std::move(now);

  const bool valid = selected >= 0 && selected < static_cast<std::int32_t>(items.size());
  const std::shared_ptr<CTabItem> was = m_selected.lock();
  const std::shared_ptr<CTabItem> is = valid ? items[static_cast<std::size_t>(selected)] : nullptr;
  changes.selected = valid ? selected : -1;
  // A selected tab that was added (again) is another object to the listener.
  const bool selectedAdded = valid && !kept[static_cast<std::size_t>(selected)];
  // The flag catches a selected tab that was freed since: its weak pointer gives null, which would
  // look equal to no selection now.
  if (was != is || m_hasSelected != (is != nullptr) || selectedAdded) {
    changes.selectionChanged = true;
    const auto at = was ? std::find(items.begin(), items.end(), was) : items.end();
    if (at != items.end() && kept[static_cast<std::size_t>(at - items.begin())])
      changes.unselected = static_cast<std::int32_t>(at - items.begin());
  }
  m_selected = is;
  m_hasSelected = is != nullptr;
  return changes;
}

TabChanges TabMirror::Forget() {
  TabChanges changes;
  for (std::int32_t i = Count(); i-- > 0;) changes.removed.push_back(i);
  changes.selectionChanged = m_hasSelected;
  m_told.clear();
  m_selected.reset();
  m_hasSelected = false;
  return changes;
}

}  // namespace brek
