#include "backend/win32/barrier.h"

#include "backend/win32/win.h"

#include <string>

#include "backend/win32/win_app.h"

namespace brek::win32 {

void LogToApp(std::string_view line) noexcept {
  try {
    if (WinApp* app = CurrentApp()) {
      app->LogEvent(line);
      return;
    }
    OutputDebugStringA((std::string(line) + '\n').c_str());
  } catch (...) {
    // Out of memory while logging: the event still ends quietly.
    OutputDebugStringA("a failure could not be logged\n");
  }
}

}  // namespace brek::win32
