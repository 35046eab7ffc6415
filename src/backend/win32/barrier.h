#pragma once
// The one barrier for every entry from the system into our code: window
// procedures, timer procedures, hooks and COM events. An exception from the
// code behind it is caught and logged in one line; the caller then answers
// the system as if the event had not been handled. Nothing crosses a C frame.
// The same shape as the Linux backend's (gtk/guard.h).
//
//   LRESULT result = 0;
//   if (Guarded("BrekmoorForm.WindowProc", [&] { result = Handle(msg, wParam, lParam); })) return result;
//   return DefWindowProcA(hwnd, msg, wParam, lParam);
#include "backend/win32/win.h"

#include <string_view>
#include <type_traits>
#include <utility>

#include "base/go_on.h"

namespace brek::win32 {

// Runs body; false when it threw (the failure is one line of the log).
template <typename Body>
bool Guarded(std::string_view where, Body&& body) noexcept {
  return GoOn(where, std::forward<Body>(body));
}

// For entries that answer the system: `unhandled` is the answer given when
// the body fails.
template <typename Body, typename R = std::invoke_result_t<Body>>
R Guarded(std::string_view where, std::type_identity_t<R> unhandled, Body&& body) noexcept {
  return GoOn(where, unhandled, std::forward<Body>(body));
}

// The failure log of the process while an application object exists: its
// event log (the debugger output when there is none).
void LogToApp(std::string_view line) noexcept;

// A close request whose handler failed keeps the window and asks nothing
// else: the default handling would destroy a window that its owner still
// holds, and the owner destroys it. Every other message is answered as if
// unhandled.
inline bool IsCloseRequest(UINT msg, WPARAM wParam) {
  return msg == WM_CLOSE || (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE);
}

}  // namespace brek::win32
