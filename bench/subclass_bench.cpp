// Per-message cost of the subclassing service against the bare window
// procedure, on real windows (run under Wine on Linux). A plain timing
// program: prints nanoseconds per SendMessage and the ratios to the bare
// window. Only meaningful for the Windows build.
#if defined(_WIN32)
#include "backend/win32/win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "backend/win32/form_subclass.h"
#include "backend/win32/subclass.h"
#include "backend/win32/win_app.h"

namespace {

using namespace brek::win32;

constexpr UINT kMsg = WM_APP + 1;
constexpr int kMessages = 100000;
constexpr int kRounds = 15;

LRESULT CALLBACK BareProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == kMsg) return static_cast<LRESULT>(wParam) + 1;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND NewWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = BareProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BrekmoorSubclassBench";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "BrekmoorSubclassBench", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// For comparison: the same pass-through hook on comctl32's subclassing.
LRESULT CALLBACK PassOnSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR) noexcept {
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

struct Counter : ISubclassEvents, IFormSubclassEvents {
  long long seen = 0;
  void WindowProc(bool, bool&, LRESULT&, HWND, UINT, WPARAM, LPARAM, LONG_PTR&) override { ++seen; }
  void MsgCome(bool, bool&, LRESULT&, HWND&, UINT&, WPARAM&, LPARAM&) override { ++seen; }
};

// Nanoseconds per message for one batch: through SendMessageA (the path of
// every real message), or by calling the window's current procedure with
// CallWindowProcA (no system dispatch, so the service's own share shows).
double NsPerMessage(HWND w, bool direct, int messages) {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t0, t1;
  LRESULT sink = 0;
  const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC));
  QueryPerformanceCounter(&t0);
  if (direct) {
    for (int i = 0; i < messages; ++i) sink += CallWindowProcA(proc, w, kMsg, static_cast<WPARAM>(i), 0);
  } else {
    for (int i = 0; i < messages; ++i) sink += SendMessageA(w, kMsg, static_cast<WPARAM>(i), 0);
  }
  QueryPerformanceCounter(&t1);
  if (sink == 42) std::puts("");  // keeps the calls
  return static_cast<double>(t1.QuadPart - t0.QuadPart) * 1e9 / static_cast<double>(freq.QuadPart) / messages;
}

struct Case {
  const char* name;
  int messages;  // per batch
  std::function<void(HWND, Counter&, CSubclass&, cFormSubclass&)> setUp;
};

}  // namespace

int main() {
  WinApp app(GetModuleHandleA(nullptr));
  const Case cases[] = {
      {"bare window procedure", kMessages, [](HWND, Counter&, CSubclass&, cFormSubclass&) {}},
      {"subclassed, no messages listed", kMessages,
       [](HWND w, Counter&, CSubclass& sc, cFormSubclass&) { sc.ssc_Subclass(w); }},
      {"subclassed, 32 other messages listed", kMessages,
       [](HWND w, Counter&, CSubclass& sc, cFormSubclass&) {
         sc.ssc_Subclass(w);
         for (UINT m = 0; m < 32; ++m) sc.ssc_AddMsg(w, WM_USER + m, MSG_BEFORE_AFTER);
       }},
      {"subclassed, all messages before and after", kMessages,
       [](HWND w, Counter&, CSubclass& sc, cFormSubclass&) {
         sc.ssc_Subclass(w);
         sc.ssc_AddMsg(w, ALL_MESSAGES, MSG_BEFORE_AFTER);
       }},
      {"frame hook (all messages before)", kMessages,
       [](HWND w, Counter&, CSubclass&, cFormSubclass& frame) { frame.AddWindowMsgs(w); }},
      {"four objects stacked, all messages", kMessages,
       [](HWND w, Counter& c, CSubclass& sc, cFormSubclass& frame) {
         sc.ssc_Subclass(w);
         sc.ssc_AddMsg(w, ALL_MESSAGES, MSG_BEFORE_AFTER);
         frame.AddWindowMsgs(w);
         static CSubclass more1(&c), more2(&c);
         more1.ssc_Subclass(w);
         more1.ssc_AddMsg(w, ALL_MESSAGES, MSG_BEFORE_AFTER);
         more2.ssc_Subclass(w);
         more2.ssc_AddMsg(w, ALL_MESSAGES, MSG_BEFORE_AFTER);
       }},
      {"comctl32 SetWindowSubclass, passing on", kMessages / 100,
       [](HWND w, Counter&, CSubclass&, cFormSubclass&) { SetWindowSubclass(w, PassOnSubclassProc, 1, 0); }},
  };
  // All windows stay up while the cases take turns, so drift in the
  // machine's speed spreads over every case; the best batch of each counts.
  constexpr std::size_t n = std::size(cases);
  std::vector<std::unique_ptr<Counter>> counters;
  std::vector<std::unique_ptr<CSubclass>> subclasses;
  std::vector<std::unique_ptr<cFormSubclass>> frames;
  std::vector<HWND> windows;
  for (const Case& c : cases) {
    counters.push_back(std::make_unique<Counter>());
    subclasses.push_back(std::make_unique<CSubclass>(counters.back().get()));
    frames.push_back(std::make_unique<cFormSubclass>(counters.back().get()));
    windows.push_back(NewWindow());
    c.setUp(windows.back(), *counters.back(), *subclasses.back(), *frames.back());
  }
  std::vector<double> sent(n, 1e300), called(n, 1e300);
  for (int r = 0; r < kRounds; ++r) {
    for (std::size_t i = 0; i < n; ++i) {
      sent[i] = std::min(sent[i], NsPerMessage(windows[i], false, cases[i].messages));
      called[i] = std::min(called[i], NsPerMessage(windows[i], true, cases[i].messages));
    }
  }
  std::printf("up to %d messages per batch, best of %d batches\n", kMessages, kRounds);
  std::printf("%-44s %12s %7s %14s %7s\n", "case", "SendMessage", "ratio", "CallWindowProc", "ratio");
  for (std::size_t i = 0; i < n; ++i)
    std::printf("%-44s %9.1f ns %7.2f %11.1f ns %7.2f\n", cases[i].name, sent[i], sent[i] / sent[0],
                called[i], called[i] / called[0]);
  for (HWND w : windows) DestroyWindow(w);
  return 0;
}
#endif
