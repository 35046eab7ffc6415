#pragma once
// One tab: its caption, its page, two display flags, the position and width
// that the strip's layout gives it, and free user data.
#include <any>
#include <cstdint>
#include <memory>
#include <string>

namespace brek {

class IuTab;
class ITabForm;

class CTabItem : public std::enable_shared_from_this<CTabItem> {
 public:
  CTabItem() = default;
  // An item still holding its page unloads it.
  ~CTabItem();
  CTabItem(const CTabItem&) = delete;
  CTabItem& operator=(const CTabItem&) = delete;

  const std::string& Caption() const { return m_caption; }
  // Stores the text and repaints the strip.
  void SetCaption(const std::string& caption);

  const std::shared_ptr<ITabForm>& Form() const { return m_form; }
  // Stores the page, initialises it with the strip and this item, then lets
  // the strip adopt it.
  void SetForm(std::shared_ptr<ITabForm> form);

  bool HideButton() const { return m_hideButton; }
  void SetHideButton(bool hide);
  // A locked tab always gets the style's full width; the change shows at
  // the strip's next layout, not at this repaint.
  bool LockSize() const { return m_lockSize; }
  void SetLockSize(bool lock);

  // While its page is loading the tab shows a small mark; repaints the
  // strip when that changes.
  bool Loading() const { return m_loading; }
  void SetLoading(bool loading);

  std::int32_t Left() const { return m_left; }
  std::int32_t Width() const { return m_width; }

  const std::any& ItemData() const { return m_itemData; }
  void SetItemData(std::any data) { m_itemData = std::move(data); }

  // Internal: for the list and the strip.
  void SetOwner(IuTab* owner) { m_owner = owner; }
  IuTab* Owner() const { return m_owner; }
  std::uint32_t SavedStyle() const { return m_savedStyle; }
  void SetSavedStyle(std::uint32_t style) { m_savedStyle = style; }
  void SetLayout(std::int32_t left, std::int32_t width) {
    m_left = left;
    m_width = width;
  }

 private:
  IuTab* m_owner = nullptr;  // the strip; not owned
  std::string m_caption;
  std::shared_ptr<ITabForm> m_form;
  bool m_hideButton = false;
  std::int32_t m_left = 0;
  std::int32_t m_width = 0;
  bool m_lockSize = false;
  bool m_loading = false;
  std::any m_itemData;
  std::uint32_t m_savedStyle = 0;
};

}  // namespace brek
