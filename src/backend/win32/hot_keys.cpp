/*
 * Passes system-wide hot keys straight to Windows and serves window-local keys and Ctrl + wheel
 * from a message hook. The Watch methods each build a KeyWatch and add it to the thread's list,
 * whose first entry installs the hook and whose last removal takes it out. GetMessageProc then
 * offers each key press or wheel turn to the watches of the message's top-level window, in the
 * order they were added, until one takes it.
 */
#include "backend/win32/hot_keys.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "backend/win32/barrier.h"

namespace brek::win32 {

bool WinHotKeys::RegisterHotKey(WindowHandle window, int id, unsigned modifiers, int vk) {
  return ::RegisterHotKey(reinterpret_cast<HWND>(window), id, modifiers, static_cast<UINT>(vk)) != FALSE;
}

bool WinHotKeys::UnregisterHotKey(WindowHandle window, int id) {
  return ::UnregisterHotKey(reinterpret_cast<HWND>(window), id) != FALSE;
}

namespace {

struct KeyWatch {
  HWND window;
  WPARAM key;
  int modifiers;  // -1: not looked at
  std::function<void()> onKey;
  std::function<void(int)> onWheel;           // a Ctrl + wheel watch instead
  std::function<bool(unsigned, int)> onKeys;  // a watch of every key instead
  int wheelDelta = 0;                         // part of a notch so far

  // Fails at once for wheel and every-key watches, whose onKey is empty. Control and Alt must
  // match exactly, so a Ctrl chord does not fire while Alt is down too; Shift is not compared.
  bool MatchesKey(WPARAM vk) const {
    if (!onKey || vk != key) return false;
    if (modifiers < 0) return true;
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    return control == ((modifiers & plat::kModControl) != 0) && alt == ((modifiers & plat::kModAlt) != 0);
  }
};

unsigned HeldModifiers() {
  const auto down = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
  return (down(VK_MENU) ? plat::kModAlt : 0u) | (down(VK_CONTROL) ? plat::kModControl : 0u) |
         (down(VK_SHIFT) ? plat::kModShift : 0u);
}

// The watches of this thread and the queue hook that serves them.
struct Watches {
  std::vector<std::shared_ptr<KeyWatch>> list;
  HHOOK hook = nullptr;
};
thread_local Watches t_watches;

LRESULT CALLBACK GetMessageProc(int code, WPARAM removed, LPARAM lParam) noexcept {
  // A message only peeked at stays in the queue and comes by again, so acting on it here would run
  // the callback twice.
  if (code == HC_ACTION && removed == PM_REMOVE) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    const bool key = msg->message == WM_KEYDOWN;
    const bool wheel = msg->message == WM_MOUSEWHEEL && (GET_KEYSTATE_WPARAM(msg->wParam) & MK_CONTROL);
    if ((key || wheel) && msg->hwnd) {
      const HWND root = GetAncestor(msg->hwnd, GA_ROOT);
      // Walks a copy, since a callback may add or end watches; the shared pointers keep each watch
      // alive until the loop is done.
      for (const auto& w : std::vector<std::shared_ptr<KeyWatch>>(t_watches.list)) {
        if (w->window != root) continue;
        if (key && w->onKeys) {
          bool taken = false;
          Guarded("WindowKeys", [&] { taken = w->onKeys(HeldModifiers(), static_cast<int>(msg->wParam)); });
          // A refused key goes on to the later watches, and to the window if none takes it.
          if (!taken) continue;
          msg->message = WM_NULL;
          break;
        }
        if (key && w->MatchesKey(msg->wParam)) {
          // Only one of the message's own keys: the window does not see it.
          msg->message = WM_NULL;
          Guarded("WindowKey", [&] { w->onKey(); });
          break;
        }
        if (wheel && w->onWheel) {
          // The control would zoom the page itself.
          msg->message = WM_NULL;
          w->wheelDelta += GET_WHEEL_DELTA_WPARAM(msg->wParam);
          // Small turns add up to whole notches of 120: two of 80 give 0 and then 1, leaving 40.
          // Division rounds toward zero, so turning back works alike with negative counts.
          const int notches = w->wheelDelta / WHEEL_DELTA;
          w->wheelDelta -= notches * WHEEL_DELTA;
          if (notches) Guarded("WindowWheel", [&] { w->onWheel(notches); });
          break;
        }
      }
    }
  }
  return CallNextHookEx(nullptr, code, removed, lParam);
}

Subscription Watch(const std::shared_ptr<KeyWatch>& watch) {
  if (!t_watches.hook)
    t_watches.hook = SetWindowsHookExA(WH_GETMESSAGE, GetMessageProc, nullptr, GetCurrentThreadId());
  t_watches.list.push_back(watch);
  // Must be ended on the thread that began the watch, because t_watches names the list of
  // whichever thread runs this.
  return Subscription([watch] {
    auto& list = t_watches.list;
    list.erase(std::remove(list.begin(), list.end(), watch), list.end());
    if (list.empty() && t_watches.hook) {
      UnhookWindowsHookEx(t_watches.hook);
      t_watches.hook = nullptr;
    }
  });
}

}  // namespace

Subscription WinHotKeys::WatchKey(WindowHandle window, int vk, std::function<void()> onKey) {
  if (!window) return {};
  return Watch(std::make_shared<KeyWatch>(
      KeyWatch{reinterpret_cast<HWND>(window), static_cast<WPARAM>(vk), -1, std::move(onKey), {}}));
}

Subscription WinHotKeys::WatchKeyChord(WindowHandle window, unsigned modifiers, int vk,
                                       std::function<void()> onKey) {
  if (!window) return {};
  // The mask leaves 0 to 3, never the negative value that would skip the modifier test.
  return Watch(std::make_shared<KeyWatch>(KeyWatch{reinterpret_cast<HWND>(window),
                                                   static_cast<WPARAM>(vk),
                                                   static_cast<int>(modifiers & 3),
                                                   std::move(onKey),
                                                   {}}));
}

Subscription WinHotKeys::WatchKeys(WindowHandle window, std::function<bool(unsigned, int)> onKey) {
  if (!window) return {};
  auto watch = std::make_shared<KeyWatch>(KeyWatch{reinterpret_cast<HWND>(window), 0, 0, {}, {}});
  watch->onKeys = std::move(onKey);
  return Watch(watch);
}

Subscription WinHotKeys::WatchControlWheel(WindowHandle window, std::function<void(int)> onWheel) {
  if (!window) return {};
  return Watch(
      std::make_shared<KeyWatch>(KeyWatch{reinterpret_cast<HWND>(window), 0, 0, {}, std::move(onWheel)}));
}

}  // namespace brek::win32
