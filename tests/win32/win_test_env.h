#pragma once
// Shared set-up for the Windows backend tests under Wine.
#include "backend/win32/win.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "backend/win32/dpi.h"
#include "backend/win32/win_app.h"

namespace brek::test {

inline win32::WinApp& WinTestApp() {
  static win32::WinApp* app = new win32::WinApp(GetModuleHandleA(nullptr));
  return *app;
}

// The screen's dots per inch the prefix was given (BREKMOOR_TEST_DPI; 96
// when unset), and a logical length in device pixels at it.
inline int ExpectedDpi() {
  const char* dpi = std::getenv("BREKMOOR_TEST_DPI");
  return dpi && *dpi ? std::atoi(dpi) : win32::kDesignDpi;
}
inline int Device(int logical) {
  return win32::DpiScale{ExpectedDpi()}.ToDevice(logical);
}

// Lets window messages run until done() holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

// A left click at a screen position, as the player's mouse gives it.
inline void ClickAt(int x, int y) {
  SetCursorPos(x, y);
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_MOUSE;
  input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, input, sizeof(INPUT));
}

}  // namespace brek::test
