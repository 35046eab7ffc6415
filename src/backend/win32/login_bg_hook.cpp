#include "backend/win32/login_bg_hook.h"

#include "backend/win32/barrier.h"

namespace brek::win32 {
namespace {

// The procedure LoginBgWindowProc replaced, kept on the window itself: a
// window whose procedure stays in its chain after the unhook (a later one
// sat on top) goes on forwarding to its own, whatever window is hooked next.
constexpr char kPreviousProc[] = "Brekmoor.LoginBg.Previous";

HWND g_background = nullptr;
HWND g_login = nullptr;

WNDPROC PreviousOf(HWND hwnd) {
  return reinterpret_cast<WNDPROC>(GetPropA(hwnd, kPreviousProc));
}

void FollowBackground(HWND background) {
  RECT r{};
  if (g_login && background == g_background && GetWindowRect(background, &r))
    SetWindowPos(g_login, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

LRESULT CALLBACK LoginBgWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  // The move goes on to the window whether or not the login window follows.
  if (msg == WM_MOVE) Guarded("LoginBgWindowProc", [&] { FollowBackground(hwnd); });
  const WNDPROC previous = PreviousOf(hwnd);
  if (msg == WM_NCDESTROY) {
    RemovePropA(hwnd, kPreviousProc);
    if (hwnd == g_background) g_background = g_login = nullptr;
  }
  if (!previous) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return CallWindowProcA(previous, hwnd, msg, wParam, lParam);
}

void HookLoginBg(HWND background, HWND login) {
  if (g_background && g_background != background) UnhookLoginBg(g_background);
  // Still in the chain from an earlier hook: it follows again, installed once.
  if (!PreviousOf(background)) {
    const auto previous =
        SetWindowLongPtrA(background, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LoginBgWindowProc));
    if (!previous) return;
    SetPropA(background, kPreviousProc, reinterpret_cast<HANDLE>(previous));
  }
  g_login = login;
  g_background = background;
  FollowBackground(background);
}

void UnhookLoginBg(HWND background) {
  if (background != g_background) return;
  g_login = nullptr;
  g_background = nullptr;
  // With a later procedure on top, putting ours back would cut that one out
  // of the chain: ours stays, forwarding only, to the procedure kept above.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(background, GWLP_WNDPROC)) != LoginBgWindowProc) return;
  SetWindowLongPtrA(background, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PreviousOf(background)));
  RemovePropA(background, kPreviousProc);
}

}  // namespace brek::win32
