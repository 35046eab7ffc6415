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

// Lets window messages run for a fixed time. Only for a wait that is itself
// what a test is about (a time that has to pass); anything else waits on a
// condition.
inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

inline LRESULT CALLBACK MarkProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  if (msg == WM_APP) *reinterpret_cast<bool*>(lp) = true;
  return DefWindowProcA(w, msg, wp, lp);
}

// Posts a message to a mark window of this thread and lets window messages run
// until it has been handled: every message posted before it has been too,
// and what those set off on this thread has run. The loop that takes the
// mark goes on until the queue is empty, so the input queued before it (the
// system queues SendInput's and SetCursorPos's at once) has been handled and
// the windows have painted what they had to.
inline bool PumpUntilPostedRuns(int timeoutMs = 5000) {
  static const char* const kClass = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = MarkProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BrekmoorTestMark";
    RegisterClassA(&wc);
    return wc.lpszClassName;
  }();
  HWND mark = CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
  if (!mark) return false;
  bool ran = false;
  PostMessageA(mark, WM_APP, 0, reinterpret_cast<LPARAM>(&ran));
  const bool ok = PumpUntil([&] { return ran; }, timeoutMs);
  // A mark not handled in time goes with its window, never to a flag that is gone.
  DestroyWindow(mark);
  return ok;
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
