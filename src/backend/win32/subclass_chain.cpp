#include "backend/win32/subclass_chain.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "backend/win32/barrier.h"

namespace brek::win32::subclass_detail {
namespace {

// A window record that no hook uses any more stays this long after the last
// message that passed it, for a caller that kept its procedure.
constexpr UINT kQuietPeriodMs = 100;

struct WindowRecord {
  HWND hwnd = nullptr;
  WNDPROC prev = nullptr;                          // the window's procedure before the record
  bool unicode = false;                            // the record uses the wide functions
  bool installed = false;                          // the record's procedure is set and not yet put back
  bool destroyed = false;                          // WM_NCDESTROY has passed
  int inUse = 0;                                   // dispatches of the window under way
  UINT_PTR timer = 0;                              // pending release, 0 when none
  bool probed = false;                             // the probe message reached the record
  std::vector<std::unique_ptr<HookRecord>> hooks;  // oldest first; the newest is outermost
};

// Windows live on the one user-interface thread, so nothing is locked. The
// map owns the records; it is never destroyed (made once and left to the
// end of the process), since a window may still send messages during exit.
using WindowRecords = std::unordered_map<HWND, std::unique_ptr<WindowRecord>>;
WindowRecords& Windows() {
  static auto* windows = new WindowRecords();
  return *windows;
}
std::size_t g_hookCount = 0;

LRESULT CALLBACK RecordWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;
void CALLBACK ReleaseTimerProc(HWND, UINT, UINT_PTR id, DWORD) noexcept;

WindowRecord* Find(HWND hwnd) {
  auto& windows = Windows();
  const auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : it->second.get();
}

void Forget(WindowRecord* w) {
  if (w->timer) KillTimer(nullptr, w->timer);
  g_hookCount -= w->hooks.size();
  Windows().erase(w->hwnd);  // the record and its hooks go with it
}

bool OnTop(const WindowRecord& w) {
  const LONG_PTR current =
      w.unicode ? GetWindowLongPtrW(w.hwnd, GWLP_WNDPROC) : GetWindowLongPtrA(w.hwnd, GWLP_WNDPROC);
  return current == reinterpret_cast<LONG_PTR>(&RecordWndProc);
}

// A private message that only tells whether messages of the window still
// pass the record.
UINT ProbeMessage() {
  static const UINT probe = RegisterWindowMessageA("BrekmoorSubclassProbe");
  return probe;
}

// Counts the probe as a dispatch of the window while it runs.
class ProbeScope {
 public:
  explicit ProbeScope(WindowRecord& w) : m_w(w) { ++m_w.inUse; }
  ~ProbeScope() { --m_w.inUse; }
  ProbeScope(const ProbeScope&) = delete;
  ProbeScope& operator=(const ProbeScope&) = delete;

 private:
  WindowRecord& m_w;
};

// Whether the record is still in the window's chain. Under a procedure set
// by other code it normally is; but when that code puts back a procedure it
// kept from before the record, the record is cut out of the chain and no
// message reaches it any more.
bool Reachable(WindowRecord& w) {
  if (OnTop(w)) return true;
  w.probed = false;
  const ProbeScope probing(w);  // the probe must not settle the record under us
  SendMessageA(w.hwnd, ProbeMessage(), 0, 0);
  return w.probed;
}

void PutBack(WindowRecord& w) {
  const auto prev = reinterpret_cast<LONG_PTR>(w.prev);
  if (w.unicode)
    SetWindowLongPtrW(w.hwnd, GWLP_WNDPROC, prev);
  else
    SetWindowLongPtrA(w.hwnd, GWLP_WNDPROC, prev);
  w.installed = false;
}

LRESULT CallPrev(const WindowRecord& w, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return w.unicode ? CallWindowProcW(w.prev, hwnd, uMsg, wParam, lParam)
                   : CallWindowProcA(w.prev, hwnd, uMsg, wParam, lParam);
}

// The owner forgets the hook; it raises nothing more.
void Detach(HookRecord& h, ReleaseState state) {
  HookOwner* owner = h.owner;
  h.owner = nullptr;
  h.state = state;
  h.before.Clear();
  h.after.Clear();
  if (owner) owner->HookReleased(h);
}

// One phase of one hook. A hook that throws has not handled the message
// (but a close request it failed on stops, see IsCloseRequest); the
// exception ends here, logged, and the dispatch goes on.
void RunHook(HookRecord& h, bool bBefore, bool& bHandled, LRESULT& lReturn, HWND& hwnd, UINT& uMsg,
             WPARAM& wParam, LPARAM& lParam) {
  const LRESULT lReturnIn = lReturn;
  const bool ran = Guarded("CSubclass.WindowProc", [&] {
    h.owner->HookMessage(h, bBefore, bHandled, lReturn, hwnd, uMsg, wParam, lParam);
  });
  if (!ran) {
    bHandled = bBefore && IsCloseRequest(uMsg, wParam);
    lReturn = bHandled ? 0 : lReturnIn;
  }
}

// Dispatches through the hooks below position pos (outermost first), then
// the window's previous procedure. Hooks are only marked while a dispatch is
// under way, never removed, so positions stay valid whatever a handler does.
LRESULT Inward(WindowRecord& w, std::size_t pos, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  while (pos > 0) {
    HookRecord* h = w.hooks[--pos].get();
    if (h->state != ReleaseState::Active) continue;
    if (h->handlerGone) {
      Detach(*h, ReleaseState::HandlerGone);
      continue;
    }
    LRESULT lReturn = 0;
    if (h->before.Contains(static_cast<std::int32_t>(uMsg))) {
      bool bHandled = false;
      RunHook(*h, true, bHandled, lReturn, hwnd, uMsg, wParam, lParam);
      if (bHandled) return lReturn;
    }
    lReturn = Inward(w, pos, hwnd, uMsg, wParam, lParam);
    if (h->state == ReleaseState::Active && h->owner && h->after.Contains(static_cast<std::int32_t>(uMsg))) {
      bool bHandled = false;  // no effect after the window's procedure
      RunHook(*h, false, bHandled, lReturn, hwnd, uMsg, wParam, lParam);
    }
    return lReturn;
  }
  return CallPrev(w, hwnd, uMsg, wParam, lParam);
}

// Runs when no dispatch of the window is under way: frees released hooks,
// puts the window's procedure back when no hook is left, and lets the timer
// free the record after the quiet period. May free w. atDispatchEnd: the
// outermost dispatch of the window just ended (so the record is reachable).
void Settle(WindowRecord* w, bool atDispatchEnd) {
  bool destroyOrphan = false;
  std::erase_if(w->hooks, [&](const std::unique_ptr<HookRecord>& h) {
    if (h->state == ReleaseState::Active) return false;
    destroyOrphan |= h->state == ReleaseState::HandlerGone && h->destroyIfOrphaned;
    --g_hookCount;
    return true;
  });
  const HWND hwnd = w->hwnd;
  if (w->destroyed) {
    // The handle may be reused by a new window at once: forget it now.
    if (w->installed && OnTop(*w)) PutBack(*w);
    Forget(w);
    return;
  }
  if (w->hooks.empty()) {
    // Someone who hooked the window after the record keeps it as their
    // previous procedure: the record stays and passes messages on. Outside a
    // dispatch a record cut out of the chain is let go.
    if (w->installed && OnTop(*w))
      PutBack(*w);
    else if (w->installed && !atDispatchEnd && !Reachable(*w))
      w->installed = false;
    if (!w->installed && !w->timer) {
      w->timer = SetTimer(nullptr, 0, kQuietPeriodMs, ReleaseTimerProc);
      if (!w->timer) Forget(w);
    }
  }
  // Last, since destroying sends messages through the record.
  if (destroyOrphan && atDispatchEnd && IsWindow(hwnd)) DestroyWindow(hwnd);
}

// A dispatch of the window under way; the last one to end settles the
// record, however it ends.
class DispatchScope {
 public:
  explicit DispatchScope(WindowRecord* w) : m_w(w) { ++m_w->inUse; }
  ~DispatchScope() {
    if (--m_w->inUse == 0) Settle(m_w, true);  // may free the record
  }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;

 private:
  WindowRecord* m_w;
};

LRESULT Dispatch(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  WindowRecord* w = Find(hwnd);
  if (!w) {
    // Only a caller that kept the procedure past the record's release gets
    // here; there is nothing left to pass the message on to.
    return IsWindowUnicode(hwnd) ? DefWindowProcW(hwnd, uMsg, wParam, lParam)
                                 : DefWindowProcA(hwnd, uMsg, wParam, lParam);
  }
  if (uMsg == ProbeMessage()) {
    w->probed = true;
    return 0;
  }
  if (w->timer) {
    // A message through a record that waits for release postpones it.
    KillTimer(nullptr, w->timer);
    w->timer = 0;
  }
  DispatchScope dispatch(w);
  const LRESULT lReturn = Inward(*w, w->hooks.size(), hwnd, uMsg, wParam, lParam);
  if (uMsg == WM_NCDESTROY) {
    w->destroyed = true;
    for (const auto& h : w->hooks)
      if (h->state == ReleaseState::Active) Detach(*h, ReleaseState::WindowDestroyed);
  }
  return lReturn;
}

LRESULT CALLBACK RecordWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
  LRESULT lReturn = 0;
  if (Guarded("CSubclass.RecordWndProc", [&] { lReturn = Dispatch(hwnd, uMsg, wParam, lParam); }))
    return lReturn;
  return IsWindowUnicode(hwnd) ? DefWindowProcW(hwnd, uMsg, wParam, lParam)
                               : DefWindowProcA(hwnd, uMsg, wParam, lParam);
}

void CALLBACK ReleaseTimerProc(HWND, UINT, UINT_PTR id, DWORD) noexcept {
  Guarded("CSubclass.ReleaseTimerProc", [&] {
    KillTimer(nullptr, id);
    for (auto& [hwnd, w] : Windows()) {
      if (w->timer != id) continue;
      w->timer = 0;
      if (w->hooks.empty() && !w->installed && w->inUse == 0) Forget(w.get());
      return;
    }
  });
}

}  // namespace

InstallResult Install(HWND hwnd, HookOwner* owner, bool wantUnicode) {
  WindowRecord* w = Find(hwnd);
  if (w && w->destroyed) return {nullptr, w->unicode, ERROR_INVALID_WINDOW_HANDLE};
  const bool fresh = w == nullptr;
  if (fresh) {
    auto record = std::make_unique<WindowRecord>();
    record->hwnd = hwnd;
    w = record.get();
    Windows()[hwnd] = std::move(record);
  }
  // A record cut out of the chain goes back on top, with its hooks.
  if (w->installed && w->inUse == 0 && !Reachable(*w)) w->installed = false;
  if (!w->installed) {
    if (w->hooks.empty()) w->unicode = wantUnicode && IsWindowUnicode(hwnd);
    const auto proc = reinterpret_cast<LONG_PTR>(&RecordWndProc);
    SetLastError(0);
    const LONG_PTR prev = w->unicode ? SetWindowLongPtrW(hwnd, GWLP_WNDPROC, proc)
                                     : SetWindowLongPtrA(hwnd, GWLP_WNDPROC, proc);
    if (prev == 0) {
      const DWORD error = GetLastError();
      const bool unicode = w->unicode;
      if (fresh) Forget(w);  // a record waiting for its timer keeps waiting
      return {nullptr, unicode, error};
    }
    if (w->timer) {
      KillTimer(nullptr, w->timer);
      w->timer = 0;
    }
    w->prev = reinterpret_cast<WNDPROC>(prev);
    w->installed = true;
  }
  HookRecord* hook = w->hooks.emplace_back(std::make_unique<HookRecord>()).get();
  hook->owner = owner;
  hook->hwnd = hwnd;
  ++g_hookCount;
  return {hook, w->unicode, 0};
}

void Release(HookRecord* hook) {
  if (!hook) return;
  hook->owner = nullptr;
  hook->before.Clear();
  hook->after.Clear();
  if (hook->state == ReleaseState::Active) hook->state = ReleaseState::Requested;
  // A live hook always has its window's record.
  WindowRecord* w = Find(hook->hwnd);
  if (w && w->inUse == 0) Settle(w, false);
}

LRESULT CallInner(HookRecord* hook, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  WindowRecord* w = hook ? Find(hook->hwnd) : nullptr;
  if (!w) return 0;
  const auto it = std::find_if(w->hooks.begin(), w->hooks.end(),
                               [&](const std::unique_ptr<HookRecord>& h) { return h.get() == hook; });
  if (it == w->hooks.end()) return 0;
  DispatchScope dispatch(w);
  return Inward(*w, static_cast<std::size_t>(it - w->hooks.begin()), w->hwnd, uMsg, wParam, lParam);
}

std::size_t LiveWindowRecords() {
  return Windows().size();
}
std::size_t LiveHookRecords() {
  return g_hookCount;
}

}  // namespace brek::win32::subclass_detail
