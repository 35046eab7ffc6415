#pragma once
// cFormSubclass: the frame object's message hook. AddWindowMsgs hooks a
// window and reports every one of its messages through MsgCome before the
// window's own procedure. Built on the same window records as CSubclass, so
// it is independent of the other hooks of the window: it may be removed
// before or after them.
#include "backend/win32/win.h"

#include <vector>

#include "backend/win32/subclass_chain.h"

namespace brek::win32 {

// MsgCome is raised for each reported message. Everything but bBefore is
// passed by reference: setting bHandled in the before report stops the
// message (the window's own procedure is not called and lReturn is its
// result); a rewritten hWnd, uMsg, wParam or lParam is what the window's
// procedure then receives.
class IFormSubclassEvents {
 public:
  virtual void MsgCome(bool bBefore, bool& bHandled, LRESULT& lReturn, HWND& lng_hWnd, UINT& uMsg,
                       WPARAM& wParam, LPARAM& lParam) = 0;

 protected:
  ~IFormSubclassEvents() = default;
};

class cFormSubclass final : private subclass_detail::HookOwner {
 public:
  explicit cFormSubclass(IFormSubclassEvents* events);
  // Every hooked window gets back its procedure.
  ~cFormSubclass();
  cFormSubclass(const cFormSubclass&) = delete;
  cFormSubclass& operator=(const cFormSubclass&) = delete;

  // Hooks the window (each call adds a hook of its own) with all messages
  // reported before its own procedure. False only when the window cannot be
  // hooked (not a window of this process).
  bool AddWindowMsgs(HWND hWnd);
  // Does nothing; hooks are removed when the object is released.
  bool DeleteWindowMsg(HWND hWnd);

 private:
  void HookMessage(subclass_detail::HookRecord& hook, bool bBefore, bool& bHandled, LRESULT& lReturn,
                   HWND& hWnd, UINT& uMsg, WPARAM& wParam, LPARAM& lParam) override;
  void HookReleased(subclass_detail::HookRecord& hook) override;

  IFormSubclassEvents* m_events;
  std::vector<subclass_detail::HookRecord*> m_hooks;
};

}  // namespace brek::win32
