#pragma once
// The login background window's own window procedure: it moves the login
// window along whenever the background window moves. There is one login
// background window per process, so the login window is kept here; the
// procedure it replaced is kept on the background window.
#include "backend/win32/win.h"

namespace brek::win32 {

// Installs LoginBgWindowProc on the background window; the login window is
// moved to the background window's top-left corner at once and on every move.
void HookLoginBg(HWND background, HWND login);
// Puts the previous procedure back; when another procedure has been put on
// top since, LoginBgWindowProc stays under it and only forwards.
void UnhookLoginBg(HWND background);

LRESULT CALLBACK LoginBgWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;

}  // namespace brek::win32
