#pragma once
// The one barrier for every entry from the system into our code: window
// procedures, timer procedures, hooks and COM events. An exception from the
// code behind it is caught and logged in one line; the caller then answers
// the system as if the event had not been handled. Nothing crosses a C frame.
//
//   LRESULT result = 0;
//   if (Guarded("BrekmoorForm.WindowProc", [&] { result = Handle(msg, wParam, lParam); })) return result;
//   return DefWindowProcA(hwnd, msg, wParam, lParam);
#include "backend/win32/win.h"

#include <exception>
#include <string_view>
#include <utility>

namespace brek::plat {
class App;
}  // namespace brek::plat

namespace brek::win32 {

// Writes "<where>: <what>" to the event log of log, or of the application
// object when log is nullptr (the debugger output when there is none).
// Never throws.
void LogEscapedException(plat::App* log, std::string_view where, const char* what) noexcept;

// Runs body; false when it threw (the exception is logged through log, or
// the application object when log is nullptr).
template <typename Body>
bool Guarded(plat::App* log, std::string_view where, Body&& body) noexcept {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    LogEscapedException(log, where, e.what());
  } catch (...) {
    LogEscapedException(log, where, nullptr);
  }
  return false;
}

template <typename Body>
bool Guarded(std::string_view where, Body&& body) noexcept {
  return Guarded(nullptr, where, std::forward<Body>(body));
}

// A close request whose handler failed keeps the window and asks nothing
// else: the default handling would destroy a window that its owner still
// holds, and the owner destroys it. Every other message is answered as if
// unhandled.
inline bool IsCloseRequest(UINT msg, WPARAM wParam) {
  return msg == WM_CLOSE || (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE);
}

}  // namespace brek::win32
