#pragma once
// The ordered list of tabs: 0-based positions (-1 for none), optional keys
// that are unique without regard to letter case. The strip creates one and
// binds itself to it; user code reaches it as the strip's TabItems.
//
// Failures are raised as TabError (tab_error.h) carrying the number:
// 5 for an invalid argument or a missing key, 9 for an index out of range,
// 457 for a duplicate key.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tabstrip/tab_arg.h"

namespace brek {

class CTabItem;
class ITabForm;
class IuTab;

class CTabItems {
 public:
  CTabItems() = default;
  ~CTabItems() = default;
  CTabItems(const CTabItems&) = delete;
  CTabItems& operator=(const CTabItems&) = delete;

  // Adds a tab for the page at position index (the end when absent). The
  // page is adopted before the position and key are checked, so on an error
  // it is already a hidden child of the container; look the key up with
  // FindItem first.
  bool Add(const std::string& caption, const std::shared_ptr<ITabForm>& form,
           const std::optional<std::string>& key = std::nullopt,
           const std::optional<TabArg>& index = std::nullopt);
  // Removes the tab that FindItem(index) names, after the strip agreed;
  // bUnload also unloads its page. False when nothing matched or the
  // removal was cancelled.
  bool Remove(const TabArg& index, bool bUnload = true);
  // Unloads every page and empties the list. Always false.
  bool Clear();
  // The position of a key, a number (rounded half to even), a page or an
  // item; -1 when there is none. Never throws.
  std::int32_t FindItem(const TabArg& index) const noexcept;
  // Takes a page out of the strip as a free window centred on the screen.
  // Always false.
  bool ReleaseForm(const TabArg& index);

  std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
  // A key is looked up as a key (a missing one throws 5); anything else is
  // taken as a number and gives nothing outside 0 ... Count - 1.
  std::shared_ptr<CTabItem> Item(const TabArg& index) const;

  std::int32_t Selected() const;
  void SetSelected(std::int32_t index);

  // Internal: for the strip.
  void SetOwner(IuTab* owner) { m_owner = owner; }
  const std::vector<std::shared_ptr<CTabItem>>& Items() const { return m_items; }

 private:
  std::int32_t PositionOfKey(const std::string& key) const;  // -1 when absent
  void Place(const std::shared_ptr<CTabItem>& item, const std::optional<std::string>& key,
             const std::optional<TabArg>& index);

  std::vector<std::shared_ptr<CTabItem>> m_items;
  std::vector<std::optional<std::string>> m_keys;  // folded to lower case, parallel to m_items
  IuTab* m_owner = nullptr;                        // not owned
};

}  // namespace brek
