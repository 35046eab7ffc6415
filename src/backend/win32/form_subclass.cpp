/*
 * Hooks windows of this process and passes their messages to one events object. AddWindowMsgs
 * keeps each hook record in m_hooks, HookMessage hands on the references it was given, so the
 * listener's changes reach the caller, and HookReleased drops a record from the list.
 */
#include "backend/win32/form_subclass.h"

#include <algorithm>

namespace brek::win32 {

using subclass_detail::HookRecord;

cFormSubclass::cFormSubclass(IFormSubclassEvents* events) : m_events(events) {}

cFormSubclass::~cFormSubclass() {
  // Taken out first: releasing may run messages that come back here.
  const std::vector<HookRecord*> hooks = std::move(m_hooks);
  m_hooks.clear();
  // Newest first, so hooks come off in the reverse of the order they were added. A HookReleased
  // call arriving meanwhile finds m_hooks empty.
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) subclass_detail::Release(*it);
}

bool cFormSubclass::AddWindowMsgs(HWND hWnd) {
  if (!IsWindow(hWnd)) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(hWnd, &process);
  if (process != GetCurrentProcessId()) return false;
  const auto installed = subclass_detail::Install(hWnd, this, false);
  if (!installed.hook) return false;
  installed.hook->before.Add(ALL_MESSAGES);
  m_hooks.push_back(installed.hook);
  return true;
}

bool cFormSubclass::DeleteWindowMsg(HWND /*hWnd*/) {
  return false;
}

void cFormSubclass::HookMessage(HookRecord& /*hook*/, bool bBefore, bool& bHandled, LRESULT& lReturn,
                                HWND& hWnd, UINT& uMsg, WPARAM& wParam, LPARAM& lParam) {
  if (m_events) m_events->MsgCome(bBefore, bHandled, lReturn, hWnd, uMsg, wParam, lParam);
}

void cFormSubclass::HookReleased(HookRecord& hook) {
  std::erase(m_hooks, &hook);
}

}  // namespace brek::win32
