#pragma once
// Real windows, an event-log file and a message pump for the tests of the
// subclassing service under Wine.
#include <gtest/gtest.h>

#include "backend/win32/win.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "backend/win32/subclass.h"
#include "backend/win32/subclass_chain.h"
#include "backend/win32/win_app.h"

namespace brek::win32::subclass_test {

// A message the windows' own procedure answers with kOwnResult.
constexpr UINT kAsk = WM_APP + 1;
constexpr LRESULT kOwnResult = 42;

// What the windows' own procedures received, in order.
struct OwnCall {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
};
inline std::vector<OwnCall> g_own;
// Called by the own procedure on kAsk (re-entrancy tests).
inline std::function<void(HWND, WPARAM)> g_onOwnAsk;

inline LRESULT CALLBACK OwnProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  g_own.push_back({hwnd, msg, wParam});
  if (msg == kAsk) {
    if (g_onOwnAsk) g_onOwnAsk(hwnd, wParam);
    return kOwnResult;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline LRESULT CALLBACK OwnProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  g_own.push_back({hwnd, msg, wParam});
  if (msg == kAsk) return kOwnResult;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline std::size_t OwnCount(HWND hwnd, UINT msg) {
  std::size_t n = 0;
  for (const OwnCall& c : g_own) n += c.hwnd == hwnd && c.msg == msg;
  return n;
}

inline HWND CreateTestWindow(bool unicode = false) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA a{};
    a.lpfnWndProc = OwnProcA;
    a.hInstance = GetModuleHandleA(nullptr);
    a.lpszClassName = "BrekmoorSubclassTestA";
    RegisterClassA(&a);
    WNDCLASSW w{};
    w.lpfnWndProc = OwnProcW;
    w.hInstance = GetModuleHandleW(nullptr);
    w.lpszClassName = L"BrekmoorSubclassTestW";
    RegisterClassW(&w);
    registered = true;
  }
  if (unicode)
    return CreateWindowExW(0, L"BrekmoorSubclassTestW", L"", WS_POPUP, 10, 10, 100, 80, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  return CreateWindowExA(0, "BrekmoorSubclassTestA", "", WS_POPUP, 10, 10, 100, 80, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

inline LONG_PTR ProcOf(HWND hwnd) {
  return IsWindowUnicode(hwnd) ? GetWindowLongPtrW(hwnd, GWLP_WNDPROC)
                               : GetWindowLongPtrA(hwnd, GWLP_WNDPROC);
}
inline LONG_PTR OwnProc(HWND hwnd) {
  return reinterpret_cast<LONG_PTR>(IsWindowUnicode(hwnd) ? &OwnProcW : &OwnProcA);
}

// Runs the message loop for about ms milliseconds: for a time that has to
// pass (the chain's quiet period); anything else waits on a condition.
inline void Pump(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(2);
  } while (GetTickCount() - start < ms);
}

// Runs the message loop until done() or about ms milliseconds have passed.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    Pump(5);
  }
  return true;
}

// One WindowProc event as the holder saw it.
struct Event {
  bool before;
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LRESULT lReturnIn;
  LONG_PTR userIn;
};

class Recorder : public ISubclassEvents {
 public:
  // Runs after the event is recorded; may change the by-reference values.
  std::function<void(const Event&, bool& bHandled, LRESULT& lReturn, LONG_PTR& lParamUser)> action;
  std::vector<Event> events;

  void WindowProc(bool bBefore, bool& bHandled, LRESULT& lReturn, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM,
                  LONG_PTR& lParamUser) override {
    events.push_back({bBefore, hWnd, uMsg, wParam, lReturn, lParamUser});
    if (action) action(events.back(), bHandled, lReturn, lParamUser);
  }
  // The events of one message number, in order.
  std::vector<Event> Of(UINT msg) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.msg == msg) out.push_back(e);
    return out;
  }
};

// Every test starts with an application object (the event log goes through
// it), an empty log file and no own calls; and ends with no record left.
class SubclassFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static WinApp* app = new WinApp(GetModuleHandleA(nullptr));
    (void)app;
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    m_logPath = std::string(dir) + "brekmoor_subclass_events.log";
    std::remove(m_logPath.c_str());
    SetEnvironmentVariableA("BREKMOOR_EVENT_LOG", m_logPath.c_str());
    g_own.clear();
    g_onOwnAsk = nullptr;
    // Records that other tests left waiting for their quiet period go first,
    // so that the counts below stay put during the test. The quiet period is
    // a time of the code's own: the wait outlasts it.
    if (subclass_detail::LiveWindowRecords() > 0) Pump(150);
    m_windows0 = subclass_detail::LiveWindowRecords();
    m_hooks0 = subclass_detail::LiveHookRecords();
  }
  void TearDown() override {
    for (HWND h : m_created)
      if (IsWindow(h)) DestroyWindow(h);
    g_onOwnAsk = nullptr;
    // Records left behind would leak into the next test.
    EXPECT_TRUE(PumpUntil([&] { return subclass_detail::LiveWindowRecords() <= m_windows0; }, 2000));
    EXPECT_LE(subclass_detail::LiveHookRecords(), m_hooks0);
    SetEnvironmentVariableA("BREKMOOR_EVENT_LOG", nullptr);
    std::remove(m_logPath.c_str());
  }

  HWND Window(bool unicode = false) {
    HWND h = CreateTestWindow(unicode);
    EXPECT_NE(h, nullptr);
    m_created.push_back(h);
    return h;
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(m_logPath);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void ClearLog() const { std::remove(m_logPath.c_str()); }

  std::string m_logPath;
  std::vector<HWND> m_created;
  std::size_t m_windows0 = 0;
  std::size_t m_hooks0 = 0;
};

}  // namespace brek::win32::subclass_test
