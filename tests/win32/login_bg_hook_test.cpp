// The login background's window procedure: installed over the window's own,
// put back on unhook, and, when another procedure was put on top in the
// meantime, left in the chain forwarding to the window's own procedure,
// whichever window is hooked next.
#include "backend/win32/login_bg_hook.h"

#include <gtest/gtest.h>

#include "backend/win32/win.h"

namespace brek {
namespace {

constexpr UINT kWhoAmI = WM_APP + 31;

// Each class answers kWhoAmI with its own number.
LRESULT CALLBACK FirstProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg == kWhoAmI ? 1 : DefWindowProcA(hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK SecondProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg == kWhoAmI ? 2 : DefWindowProcA(hwnd, msg, wParam, lParam);
}

WNDPROC g_underLater = nullptr;
int g_laterHeard = 0;
// A procedure another part of the program puts on top of ours.
LRESULT CALLBACK LaterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kWhoAmI) ++g_laterHeard;
  return CallWindowProcA(g_underLater, hwnd, msg, wParam, lParam);
}

HWND MakeWindow(const char* className, WNDPROC proc, int x) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  return CreateWindowExA(WS_EX_TOOLWINDOW, className, "", WS_POPUP, x, 20, 60, 40, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

POINT TopLeft(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return {r.left, r.top};
}

void Move(HWND hwnd, int x, int y) {
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

WNDPROC ProcOf(HWND hwnd) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
}

TEST(LoginBgHook, UnhookPutsTheWindowsOwnProcedureBack) {
  HWND bg = MakeWindow("BrekLoginBgFirst", FirstProc, 10);
  HWND login = MakeWindow("BrekLoginBgSecond", SecondProc, 300);
  win32::HookLoginBg(bg, login);
  EXPECT_EQ(ProcOf(bg), win32::LoginBgWindowProc);
  EXPECT_EQ(TopLeft(login).x, 10);
  Move(bg, 40, 50);
  EXPECT_EQ(TopLeft(login).x, 40);
  EXPECT_EQ(TopLeft(login).y, 50);
  EXPECT_EQ(SendMessageA(bg, kWhoAmI, 0, 0), 1);
  win32::UnhookLoginBg(bg);
  EXPECT_EQ(ProcOf(bg), FirstProc);
  Move(bg, 70, 80);
  EXPECT_EQ(TopLeft(login).x, 40) << "no longer followed";
  DestroyWindow(bg);
  DestroyWindow(login);
}

TEST(LoginBgHook, UnderALaterProcedureItForwardsToItsOwnWindowsProcedureAfterTheNextHook) {
  HWND first = MakeWindow("BrekLoginBgFirst", FirstProc, 10);
  HWND second = MakeWindow("BrekLoginBgSecond", SecondProc, 100);
  HWND login = MakeWindow("BrekLoginBgSecond", SecondProc, 300);
  win32::HookLoginBg(first, login);
  g_underLater = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LaterProc)));
  ASSERT_EQ(g_underLater, win32::LoginBgWindowProc);
  win32::UnhookLoginBg(first);
  EXPECT_EQ(ProcOf(first), LaterProc) << "the later procedure stays in the chain";

  win32::HookLoginBg(second, login);
  g_laterHeard = 0;
  EXPECT_EQ(SendMessageA(first, kWhoAmI, 0, 0), 1) << "the first window's own procedure answers";
  EXPECT_EQ(g_laterHeard, 1);
  EXPECT_EQ(SendMessageA(second, kWhoAmI, 0, 0), 2);
  Move(first, 30, 30);
  Move(second, 150, 60);
  EXPECT_EQ(TopLeft(login).x, 150) << "the login follows the window hooked now, only";
  EXPECT_EQ(TopLeft(login).y, 60);

  // Hooked again while still in the chain: installed once, it follows again.
  win32::UnhookLoginBg(second);
  win32::HookLoginBg(first, login);
  EXPECT_EQ(ProcOf(first), LaterProc);
  EXPECT_EQ(SendMessageA(first, kWhoAmI, 0, 0), 1);
  Move(first, 60, 70);
  EXPECT_EQ(TopLeft(login).x, 60);
  win32::UnhookLoginBg(first);
  DestroyWindow(first);
  DestroyWindow(second);
  DestroyWindow(login);
}

}  // namespace
}  // namespace brek
