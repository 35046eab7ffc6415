#pragma once
// The mechanism under CSubclass and cFormSubclass. Every window that has at
// least one hook gets one window record, installed once as the window's
// procedure (a static procedure that finds the record by the handle). The
// record holds the hooks of all objects in installation order, the newest
// outermost, so hooks can be added and removed in any order without taking
// one another out of the chain.
#include "backend/win32/win.h"

#include <cstddef>
#include <cstdint>

#include "controls/message_table.h"

namespace brek::win32::subclass_detail {

struct HookRecord;

// An object that owns hooks: CSubclass or cFormSubclass.
class HookOwner {
 public:
  // One listed message in one phase. The message may be rewritten through
  // the references before the window's own procedure runs.
  virtual void HookMessage(HookRecord& hook, bool bBefore, bool& bHandled, LRESULT& lReturn, HWND& hWnd,
                           UINT& uMsg, WPARAM& wParam, LPARAM& lParam) = 0;
  // The mechanism released the hook by itself (the window received
  // WM_NCDESTROY, or the owner's handler was gone): the owner forgets it.
  virtual void HookReleased(HookRecord& hook) = 0;

 protected:
  ~HookOwner() = default;
};

enum class ReleaseState : std::uint32_t {
  Active = 0,
  Requested = 1,            // unsubclassed by the owner
  HandlerGone = 0x82,       // the owner's handler was removed
  WindowDestroyed = 0x8000  // WM_NCDESTROY passed the window
};

struct HookRecord {
  HookOwner* owner = nullptr;
  HWND hwnd = nullptr;
  MessageTable before;
  MessageTable after;
  LONG_PTR lParamUser = 0;
  ReleaseState state = ReleaseState::Active;
  bool handlerGone = false;        // set by the owner; releases the hook at its next message
  bool destroyIfOrphaned = false;  // destroy the window when released for a gone handler
};

struct InstallResult {
  HookRecord* hook = nullptr;  // nullptr on failure
  bool unicode = false;        // whether the window's record uses the wide functions
  DWORD error = 0;             // system error of the failed procedure replacement
};

// Adds a new outermost hook of owner to the window, installing the window's
// record first if it has none. wantUnicode asks for the wide functions when
// the window is a Unicode window; a window that already has hooks keeps the
// choice made when its record was installed. A record that other code cut
// out of the chain (by putting back a procedure it kept from before the
// record) goes back on top with its hooks.
InstallResult Install(HWND hwnd, HookOwner* owner, bool wantUnicode);
// Detaches the hook from its owner at once. Its memory is freed, and the
// window's own procedure put back when no hook is left, as soon as no
// dispatch of the window is under way.
void Release(HookRecord* hook);
// Runs the message through everything inside the hook: the inner hooks and
// the window's procedure from before the first hook was installed.
LRESULT CallInner(HookRecord* hook, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Diagnostics for tests: records alive, including those waiting for release.
std::size_t LiveWindowRecords();
std::size_t LiveHookRecords();

}  // namespace brek::win32::subclass_detail
