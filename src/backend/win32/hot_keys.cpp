#include "backend/win32/hot_keys.h"

#include <algorithm>
#include <memory>
#include <vector>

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
  std::function<void()> onKey;
};

// The watches of this thread and the queue hook that serves them.
struct Watches {
  std::vector<std::shared_ptr<KeyWatch>> list;
  HHOOK hook = nullptr;
};
thread_local Watches t_watches;

LRESULT CALLBACK GetMessageProc(int code, WPARAM removed, LPARAM lParam) noexcept {
  if (code == HC_ACTION && removed == PM_REMOVE) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (msg->message == WM_KEYDOWN && msg->hwnd) {
      const HWND root = GetAncestor(msg->hwnd, GA_ROOT);
      for (const auto& w : std::vector<std::shared_ptr<KeyWatch>>(t_watches.list)) {
        if (w->window != root || w->key != msg->wParam) continue;
        // Only one of the message's own keys: the window does not see it.
        msg->message = WM_NULL;
        try {
          w->onKey();
        } catch (...) {
          OutputDebugStringA("window key: the handler failed");
        }
        break;
      }
    }
  }
  return CallNextHookEx(nullptr, code, removed, lParam);
}

}  // namespace

std::shared_ptr<void> WinHotKeys::WatchKey(WindowHandle window, int vk, std::function<void()> onKey) {
  if (!window) return nullptr;
  auto watch = std::make_shared<KeyWatch>(
      KeyWatch{reinterpret_cast<HWND>(window), static_cast<WPARAM>(vk), std::move(onKey)});
  if (!t_watches.hook)
    t_watches.hook = SetWindowsHookExA(WH_GETMESSAGE, GetMessageProc, nullptr, GetCurrentThreadId());
  t_watches.list.push_back(watch);
  return std::shared_ptr<void>(nullptr, [watch](void*) {
    auto& list = t_watches.list;
    list.erase(std::remove(list.begin(), list.end(), watch), list.end());
    if (list.empty() && t_watches.hook) {
      UnhookWindowsHookEx(t_watches.hook);
      t_watches.hook = nullptr;
    }
  });
}

}  // namespace brek::win32
