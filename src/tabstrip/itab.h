#pragma once
// The two faces that tie the tab strip, its list and the hosted pages
// together: IuTab is the strip as the list, its items and the pages see it;
// ITabForm is what a page offers so that the strip can host it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/types.h"
#include "tabstrip/tab_arg.h"

namespace brek {

class CTabItem;
class CTabItems;
class ITabForm;
class PageWindows;
class uTab;

class IuTab {
 public:
  virtual ~IuTab() = default;
  // The list placed a new item: adopt its page, make the selection valid,
  // lay out and repaint.
  virtual void Add(const std::string& caption, ITabForm& form, const std::optional<std::string>& key,
                   const std::optional<TabArg>& index) = 0;
  // False cancels the removal of the tab at index.
  virtual bool BeforeRemove(std::int32_t index) = 0;
  // The item at index has left the list.
  virtual void Remove(std::int32_t index) = 0;
  // The list was emptied.
  virtual void Clear() = 0;
  // Repaint to the screen (no new layout).
  virtual void Redraw(bool bUpdate) = 0;
  // The item's page was set: adopt it and refit the selected page.
  virtual void ChangeForm(CTabItem& item, ITabForm& form) = 0;
  virtual std::int32_t GetSelected() const = 0;
  virtual void SetSelected(std::int32_t index) = 0;
  virtual CTabItems& TabItems() = 0;
  virtual WindowHandle hWnd() const = 0;
  // The form on which the strip sits, 0 when it cannot be found.
  virtual WindowHandle hParent() const = 0;
  virtual uTab& Control() = 0;
  // The window operations that the list uses on pages (adoption, release).
  virtual PageWindows& Windows() = 0;
};

// A page. The strip re-parents its window into the container, removes its
// caption and sizing frame, moves, sizes, hides and shows it, and unloads it
// when its tab is closed, the list is cleared or its item is destroyed.
class ITabForm {
 public:
  virtual ~ITabForm() = default;
  // The page's window, read afresh at every use.
  virtual WindowHandle hWnd() const = 0;
  // Called twice during every Add and again whenever the item's Form is
  // set; must be idempotent. A page that keeps `item` keeps its tab alive
  // (also after Remove(p, false)) and must let go of it when it unloads.
  virtual void Initialize(IuTab& implement, const std::shared_ptr<CTabItem>& item) = 0;
  // Reload the page's content.
  virtual void RefreshPage() = 0;
  // The forms runtime's unload: close the page's window. May be called
  // again after the page was unloaded and must then do nothing.
  virtual void Unload() = 0;
  // Whether the page is the selected one, on top of the others and seen;
  // told to every page whenever the strip shows its selected page.
  virtual void SetInFront(bool front) { (void)front; }
};

}  // namespace brek
