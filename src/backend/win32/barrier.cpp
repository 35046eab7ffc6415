#include "backend/win32/barrier.h"

#include "backend/win32/win.h"

#include <string>

#include "backend/win32/win_app.h"

namespace brek::win32 {

void LogEscapedException(std::string_view where, const char* what) noexcept {
  try {
    std::string line(where);
    line.append(": ").append(what && *what ? what : "unknown exception");
    if (WinApp* app = CurrentApp()) {
      app->LogEvent(line);
    } else {
      line += '\n';
      OutputDebugStringA(line.c_str());
    }
  } catch (...) {
    // Out of memory while logging: the event still ends quietly.
    OutputDebugStringA("exception while logging an exception\n");
  }
}

}  // namespace brek::win32
