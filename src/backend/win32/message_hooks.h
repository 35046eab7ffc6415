#pragma once
// Message hooks on Windows, through the subclassing service: each hook sees
// every message of its window before the window's procedure and passes it
// on. Hooks of one window (also the frame object's, installed later on top)
// can be removed in any order and the others keep working.
#include "backend/win32/win.h"

#include "base/subscription.h"
#include "platform/window_hook.h"

namespace brek::win32 {

// The portable form of a window message: WM_HOTKEY as a hot key (its
// identifier and key), application messages as callbacks (with the mouse
// message in the low word of lParam), everything else as Other.
plat::HookedMessage TranslateHookedMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

class WinMessageHooks final : public plat::MessageHooks {
 public:
  Subscription HookWindow(WindowHandle window,
                          std::function<void(const plat::HookedMessage&)> onMessage) override;
};

}  // namespace brek::win32
