#pragma once
// ModMsg: the main window's message hook. It registers F10 as a hot key and
// receives the notification icon's mouse messages: F10 and a left-button
// release on the icon toggle the window, a right-button release opens the
// program menu. Every message goes on to the window afterwards.
#include <memory>
#include <optional>

#include "base/subscription.h"
#include "platform/app.h"
#include "platform/hot_key.h"
#include "platform/window_hook.h"

namespace brek {

// What the hook acts on.
class ModMsgTarget {
 public:
  virtual ~ModMsgTarget() = default;
  // Visible -> hidden, hidden -> visible.
  virtual void ToggleWindow() = 0;
  // The program menu at the point (screen pixels), or at the pointer.
  virtual void ShowProgramMenu(std::optional<Point> at) = 0;
};

class ModMsg {
 public:
  static constexpr int kHotKeyId = 1000;

  // app: where a refused hot key is logged.
  ModMsg(plat::HotKeys& hotKeys, plat::MessageHooks& hooks, ModMsgTarget& target, plat::App& app);
  ~ModMsg();
  ModMsg(const ModMsg&) = delete;
  ModMsg& operator=(const ModMsg&) = delete;

  // F10 as a hot key of the window, then the hook on the window.
  void HookMainWindow(WindowHandle hWnd);
  // Releases the hot key, then the hook.
  void UnhookMainWindow(WindowHandle hWnd);
  bool IsHooked() const { return static_cast<bool>(m_hook); }

  void MainWindowProc(WindowHandle hWnd, const plat::HookedMessage& msg);

 private:
  plat::HotKeys& m_hotKeys;
  plat::MessageHooks& m_hooks;
  ModMsgTarget& m_target;
  plat::App& m_app;
  WindowHandle m_hwnd = 0;
  Subscription m_hook;
  bool m_inMenu = false;
};

}  // namespace brek
