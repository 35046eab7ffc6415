#include "backend/win32/login_bg_hook.h"

#include "backend/win32/barrier.h"

namespace brek::win32 {
namespace {

WNDPROC g_previousProc = nullptr;
HWND g_background = nullptr;
HWND g_login = nullptr;

void FollowBackground(HWND background) {
  RECT r{};
  if (g_login && GetWindowRect(background, &r))
    SetWindowPos(g_login, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

LRESULT CALLBACK LoginBgWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  // The move goes on to the window whether or not the login window follows.
  if (msg == WM_MOVE) Guarded("LoginBgWindowProc", [&] { FollowBackground(hwnd); });
  WNDPROC previous = g_previousProc;
  if (!previous) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return CallWindowProcA(previous, hwnd, msg, wParam, lParam);
}

void HookLoginBg(HWND background, HWND login) {
  if (g_background) UnhookLoginBg(g_background);
  g_login = login;
  g_background = background;
  g_previousProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(background, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LoginBgWindowProc)));
  FollowBackground(background);
}

void UnhookLoginBg(HWND background) {
  if (background != g_background || !g_previousProc) return;
  g_login = nullptr;
  // With a later procedure on top ours stays in the chain, forwarding only.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(background, GWLP_WNDPROC)) != LoginBgWindowProc) return;
  SetWindowLongPtrA(background, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previousProc));
  g_previousProc = nullptr;
  g_background = nullptr;
}

}  // namespace brek::win32
