#include "backend/win32/barrier.h"

#include "backend/win32/win.h"

#include <string>

#include "backend/win32/win_app.h"

namespace brek::win32 {

void LogEscapedException(plat::App* log, std::string_view where, const char* what) noexcept {
  try {
    std::string line(where);
    line.append(": ").append(what && *what ? what : "unknown exception");
    if (!log) log = CurrentApp();
    if (log) {
      log->LogEvent(line);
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
