#include "mainwindow/mod_msg.h"

#include "mainwindow/trx_notify_icon.h"
#include "platform/tray.h"

namespace brek {

ModMsg::ModMsg(plat::HotKeys& hotKeys, plat::MessageHooks& hooks, ModMsgTarget& target, plat::App& app)
    : m_hotKeys(hotKeys), m_hooks(hooks), m_target(target), m_app(app) {}

ModMsg::~ModMsg() {
  if (m_hwnd) UnhookMainWindow(m_hwnd);
}

void ModMsg::HookMainWindow(WindowHandle hWnd) {
  if (m_hwnd) UnhookMainWindow(m_hwnd);
  m_hwnd = hWnd;
  // Another program may hold F10: the key then does nothing here, while the
  // icon and the menu still work.
  if (!m_hotKeys.RegisterHotKey(hWnd, kHotKeyId, 0, plat::kVkF10))
    m_app.LogEvent("ModMsg.HookMainWindow: F10 is held by another program");
  m_hook =
      m_hooks.HookWindow(hWnd, [this, hWnd](const plat::HookedMessage& msg) { MainWindowProc(hWnd, msg); });
}

void ModMsg::UnhookMainWindow(WindowHandle hWnd) {
  m_hotKeys.UnregisterHotKey(hWnd, kHotKeyId);
  m_hook.Reset();
  m_hwnd = 0;
}

void ModMsg::MainWindowProc(WindowHandle, const plat::HookedMessage& msg) {
  using Kind = plat::HookedMessage::Kind;
  if (msg.kind == Kind::HotKey) {
    if (msg.virtualKey == plat::kVkF10) m_target.ToggleWindow();
  } else if (msg.kind == Kind::Callback && msg.id == TrxNotifyIcon::kCallbackMessage) {
    if (msg.mouseMessage == plat::kIconLeftButtonUp) {
      m_target.ToggleWindow();
    } else if (msg.mouseMessage == plat::kIconRightButtonUp && !m_inMenu) {
      // One menu at a time: a second release while it is open is the same request.
      struct InMenu {
        bool& flag;
        explicit InMenu(bool& f) : flag(f) { flag = true; }
        ~InMenu() { flag = false; }
        InMenu(const InMenu&) = delete;
        InMenu& operator=(const InMenu&) = delete;
      } inMenu(m_inMenu);
      m_target.ShowProgramMenu(msg.at);
    }
  }
}

}  // namespace brek
