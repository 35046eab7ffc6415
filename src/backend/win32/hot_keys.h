#pragma once
// Keys on Windows: RegisterHotKey for system-wide hot keys (WM_HOTKEY to
// the window), and window-local keys seen in the thread's message queue
// before they are dispatched, whichever child of the window has the focus.
#include "backend/win32/win.h"

#include "base/subscription.h"
#include "platform/hot_key.h"

namespace brek::win32 {

class WinHotKeys final : public plat::HotKeys {
 public:
  WinHotKeys() = default;
  ~WinHotKeys() override = default;
  WinHotKeys(const WinHotKeys&) = delete;
  WinHotKeys& operator=(const WinHotKeys&) = delete;

  bool RegisterHotKey(WindowHandle window, int id, unsigned modifiers, int virtualKey) override;
  bool UnregisterHotKey(WindowHandle window, int id) override;
  Subscription WatchKey(WindowHandle window, int virtualKey, std::function<void()> onKey) override;
  Subscription WatchKeyChord(WindowHandle window, unsigned modifiers, int virtualKey,
                             std::function<void()> onKey) override;
  Subscription WatchKeys(WindowHandle window,
                         std::function<bool(unsigned modifiers, int virtualKey)> onKey) override;
  Subscription WatchControlWheel(WindowHandle window, std::function<void(int)> onWheel) override;
};

}  // namespace brek::win32
