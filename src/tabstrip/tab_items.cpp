/*
 * Keeps the tabs of a strip in two parallel vectors, items and folded keys, where one position
 * names the same tab in both. Adding prepares the page and the item, places them, then tells the
 * strip; removing asks the strip first, erases, then tells it. Lookups accept a key, number, page
 * or item. The list also works without an owner, in which case the strip's part is left out.
 */
#include "tabstrip/tab_items.h"

#include <cctype>
#include <cstdlib>

#include "base/go_on.h"
#include "platform/tab_host.h"
#include "tabstrip/itab.h"
#include "tabstrip/tab_error.h"
#include "tabstrip/tab_item.h"

namespace brek {
namespace {

// Makes keys case-insensitive: "Home" and "HOME" both become "home". The cast to unsigned char is
// needed because std::tolower is undefined for negative char values.
std::string FoldKey(const std::string& key) {
  std::string folded = key;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// The numeric value of an argument as its text form reads, or nothing when
// it is not numeric.
std::optional<double> NumericValue(const TabArg& arg) {
  if (const double* n = std::get_if<double>(&arg.Get())) return *n;
  if (const std::string* s = std::get_if<std::string>(&arg.Get())) {
    const char* begin = s->c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (!*begin) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // Text must be a number to its end: " 12 " gives 12, while "12x" and "abc" give nothing.
    if (end == begin || (end && *end)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

[[noreturn]] void ThrowMissingKey() {
  throw TabError(TabError::kInvalidArgument, "Invalid procedure call or argument");
}

}  // namespace

// Expects an unfolded key and compares it with the stored folded ones. Tabs without a key are
// skipped.
std::int32_t CTabItems::PositionOfKey(const std::string& key) const {
  const std::string folded = FoldKey(key);
  for (std::size_t i = 0; i < m_keys.size(); ++i)
    if (m_keys[i] && *m_keys[i] == folded) return static_cast<std::int32_t>(i);
  return -1;
}

bool CTabItems::Add(const std::string& caption, const std::shared_ptr<ITabForm>& form,
                    const std::optional<std::string>& key, const std::optional<TabArg>& index) {
  if (!form) throw TabError(TabError::kNoObject, "Object variable or With block variable not set");
  const WindowHandle page = form->hWnd();
  auto item = std::make_shared<CTabItem>();
  // The style is read before the page is initialised or adopted, since the strip takes its caption
  // and frame away; ReleaseForm later gives this value back.
  item->SetSavedStyle(m_owner ? m_owner->Windows().SavedStyle(page) : 0);
  item->SetOwner(m_owner);
  if (m_owner) form->Initialize(*m_owner, item);
  item->SetCaption(caption);
  // Initialises the page a second time and has the strip adopt it, although the item is not in the
  // list yet.
  item->SetForm(form);
  Place(item, key, index);
  if (m_owner) {
    m_owner->Add(caption, *form, key, index);
    m_owner->Windows().Activate(m_owner->hWnd());
  }
  return true;
}

// Makes every check before the first insert, so a rejected index or key leaves both vectors
// untouched. Without an index the tab goes last. With two tabs, 1.5 rounds to 2 and appends, while
// 3 throws out of range.
void CTabItems::Place(const std::shared_ptr<CTabItem>& item, const std::optional<std::string>& key,
                      const std::optional<TabArg>& index) {
  std::size_t at = m_items.size();
  if (index) {
    const std::optional<double> value = NumericValue(*index);
    if (!value) throw TabError(TabError::kInvalidArgument, "Invalid procedure call or argument");
    const std::int32_t n = RoundHalfEven(*value);
    if (n < 0 || n > Count()) throw TabError(TabError::kOutOfRange, "Subscript out of range");
    at = static_cast<std::size_t>(n);
  }
  if (key && PositionOfKey(*key) != -1)
    throw TabError(TabError::kDuplicateKey,
                   "This key is already associated with an element of this collection");
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), item);
  m_keys.insert(m_keys.begin() + static_cast<std::ptrdiff_t>(at),
                key ? std::optional<std::string>(FoldKey(*key)) : std::nullopt);
}

bool CTabItems::Remove(const TabArg& index, bool bUnload) {
  const std::int32_t p = FindItem(index);
  if (p == -1) return false;
  // These two references keep the item and its page alive past the erase. With bUnload false, the
  // page is still unloaded by the item's destructor once the last reference to the item goes, so a
  // page that is to survive must be holding its item.
  const std::shared_ptr<CTabItem> item = m_items[static_cast<std::size_t>(p)];
  const std::shared_ptr<ITabForm> page = item->Form();
  if (m_owner && !m_owner->BeforeRemove(p)) return false;
  // The handler may have changed the list; remove the same item.
  const std::int32_t at = FindItem(item.get());
  if (at == -1) return false;
  m_items.erase(m_items.begin() + at);
  m_keys.erase(m_keys.begin() + at);
  if (m_owner) m_owner->Remove(at);
  if (page && bUnload) page->Unload();
  return true;
}

bool CTabItems::Clear() {
  for (const auto& item : m_items)
    if (item->Form()) item->Form()->Unload();
  std::vector<std::shared_ptr<CTabItem>> old;
  // Empties the list before the items are destroyed, so code run by their destructors finds no
  // tabs. Those destructors call Unload again, which a page must tolerate.
  old.swap(m_items);
  m_keys.clear();
  old.clear();
  if (m_owner) m_owner->Clear();
  return false;
}

// Gives -1 for whatever is not found, including an empty argument. Text is taken as a key here, so
// "2" does not mean position 2, unlike the index given to Place.
std::int32_t CTabItems::FindItem(const TabArg& index) const noexcept {
  return GoOn("CTabItems.FindItem", -1, [&]() -> std::int32_t {
    if (m_items.empty()) return -1;
    const auto& value = index.Get();
    if (const auto* key = std::get_if<std::string>(&value)) return PositionOfKey(*key);
    if (const auto* number = std::get_if<double>(&value)) {
      const std::int32_t n = RoundHalfEven(*number);
      return n >= 0 && n < Count() ? n : -1;
    }
    if (const auto* form = std::get_if<const ITabForm*>(&value)) {
      for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Form().get() == *form) return static_cast<std::int32_t>(i);
      return -1;
    }
    if (const auto* item = std::get_if<const CTabItem*>(&value)) {
      for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == *item) return static_cast<std::int32_t>(i);
      return -1;
    }
    return -1;
  });
}

// Stricter than FindItem: an unknown key throws, and so does a page or item argument. A number out
// of range gives null, and an empty argument counts as 0, the first tab.
std::shared_ptr<CTabItem> CTabItems::Item(const TabArg& index) const {
  const auto& value = index.Get();
  if (const auto* key = std::get_if<std::string>(&value)) {
    const std::int32_t p = PositionOfKey(*key);
    if (p == -1) ThrowMissingKey();
    return m_items[static_cast<std::size_t>(p)];
  }
  double number = 0;
  if (const auto* n = std::get_if<double>(&value))
    number = *n;
  else if (!std::holds_alternative<std::monostate>(value))
    throw TabError(TabError::kTypeMismatch, "Type mismatch");
  // Tests the range before rounding. With three tabs, 1.5 gives position 2, but 2.4 gives null
  // although FindItem would round it to 2.
  if (number < 0 || number > Count() - 1) return nullptr;
  const std::int32_t p = RoundHalfEven(number);
  if (p < 0 || p >= Count()) return nullptr;
  return m_items[static_cast<std::size_t>(p)];
}

// Takes a tab out of the list and turns its page back into a window of its own. The local item
// reference lasts until the return, which keeps its destructor from unloading the page during
// these steps.
bool CTabItems::ReleaseForm(const TabArg& index) {
  const std::int32_t p = FindItem(index);
  if (p == -1) return false;
  const std::shared_ptr<CTabItem> item = m_items[static_cast<std::size_t>(p)];
  const std::shared_ptr<ITabForm> page = item->Form();
  const std::uint32_t style = item->SavedStyle();
  if (!Remove(p, false)) return false;
  if (!page || !m_owner) return false;
  PageWindows& windows = m_owner->Windows();
  const WindowHandle window = page->hWnd();
  windows.MakeTopLevel(window, style);
  // Centred on the primary monitor, wherever that lies on the screen.
  const Rect screen = windows.Screen().ScreenRect();
  // Measured after the style is restored, so the centring uses the window as it now stands. On a
  // screen 1920 wide starting at 0, a window 801 wide gets 559.5, rounded to 560.
  const Rect rect = windows.WindowRect(window);
  const Point centre{screen.left + RoundHalfEven((screen.Width() - rect.Width()) / 2.0),
                     screen.top + RoundHalfEven((screen.Height() - rect.Height()) / 2.0)};
  windows.MoveAndShow(window, centre);
  if (const WindowHandle parent = m_owner->hParent()) windows.Invalidate(parent);
  return false;
}

// The selection is kept by the strip, not here: without an owner it reads as -1 and setting it
// does nothing.
std::int32_t CTabItems::Selected() const {
  return m_owner ? m_owner->GetSelected() : -1;
}

void CTabItems::SetSelected(std::int32_t index) {
  if (m_owner) m_owner->SetSelected(index);
}

}  // namespace brek
