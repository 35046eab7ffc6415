/*
 * Lets a caller watch the hot-key and application messages of a window by subclassing it.
 * HookWindow puts a Hook on the window and hands its ownership to the returned Subscription; from
 * then on WindowProc translates what arrives and passes on only what is not Other. The hook lasts
 * as long as the Subscription's share in it.
 */
#include "backend/win32/message_hooks.h"

#include <memory>

#include "backend/win32/subclass.h"

namespace brek::win32 {

plat::HookedMessage TranslateHookedMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  plat::HookedMessage m;
  if (uMsg == WM_HOTKEY) {
    m.kind = plat::HookedMessage::Kind::HotKey;
    m.id = static_cast<int>(wParam);
    // The low word holds the modifier keys, which are dropped: an lParam of 0x00700002 gives the
    // key 0x70.
    m.virtualKey = HIWORD(lParam);
  } else if (uMsg >= WM_USER && uMsg < 0xC000) {
    // The range runs from 0x0400 to 0xBFFF, so registered messages such as "TaskbarCreated",
    // numbered from 0xC000 up, are left out.
    m.kind = plat::HookedMessage::Kind::Callback;
    m.id = static_cast<int>(uMsg);
    m.mouseMessage = LOWORD(lParam);
  }
  return m;
}

namespace {

class Hook final : public ISubclassEvents {
 public:
  Hook(HWND hwnd, std::function<void(const plat::HookedMessage&)> onMessage)
      : m_hwnd(hwnd), m_onMessage(std::move(onMessage)), m_subclass(this) {}
  // The subclass service calls back into this object, so the window is released before the members
  // go.
  ~Hook() { m_subclass.ssc_UnSubclass(m_hwnd); }
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;

  bool Install() {
    if (!m_subclass.ssc_Subclass(m_hwnd)) return false;
    m_subclass.ssc_AddMsg(m_hwnd, WM_HOTKEY, MSG_BEFORE);
    // The notification icon's callback lies among the application's messages.
    m_subclass.ssc_AddMsg(m_hwnd, ALL_MESSAGES, MSG_BEFORE);
    return true;
  }

  void WindowProc(bool bBefore, bool&, LRESULT&, HWND, UINT uMsg, WPARAM wParam, LPARAM lParam,
                  LONG_PTR&) override {
    if (!bBefore) return;
    const plat::HookedMessage m = TranslateHookedMessage(uMsg, wParam, lParam);
    if (m.kind == plat::HookedMessage::Kind::Other) return;
    // The subclassing service's barrier ends what the handler throws; the
    // message goes on anyway.
    m_onMessage(m);
  }

 private:
  HWND m_hwnd;
  std::function<void(const plat::HookedMessage&)> m_onMessage;
  CSubclass m_subclass;
};

}  // namespace

Subscription WinMessageHooks::HookWindow(WindowHandle window,
                                         std::function<void(const plat::HookedMessage&)> onMessage) {
  auto hook = std::make_shared<Hook>(reinterpret_cast<HWND>(window), std::move(onMessage));
  // An empty Subscription tells the caller that the window could not be subclassed.
  if (!hook->Install()) return {};
  return Subscription::Holding(std::move(hook));
}

}  // namespace brek::win32
