// The skinned button and title frame as Windows child windows under Wine:
// injected input, pixels read back from the button's window, and a title
// frame dragged through the system's caption move. The cases are the shared
// ones, and the caption face's glyphs below.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "backend/win32/button_host.h"
#include "backend/win32/canvas_gdi.h"
#include "backend/win32/handles.h"
#include "common/controls_suite.h"
#include "win32/win_test_env.h"

namespace brek::test {
namespace {

HWND AsHwnd(WindowHandle h) {
  return reinterpret_cast<HWND>(h);
}
unsigned ToRgb(COLORREF c) {
  return (unsigned(GetRValue(c)) << 16) | (unsigned(GetGValue(c)) << 8) | GetBValue(c);
}

// A plain top-level window for the controls.
LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND CreateHost() {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "BrekmoorControlsTestHost";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExA(0, "BrekmoorControlsTestHost", "controls", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                         200, 150, 300, 120, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void Mouse(DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof in);
}

class WinControlsHarness final : public ControlsHarness {
 public:
  WinControlsHarness() : m_graphics(GetModuleHandleA(nullptr)), m_factory(m_graphics) {
    WinTestApp();
    m_host = CreateHost();
    MoveTo({5, 5});
    test::PumpUntilPostedRuns();
  }
  ~WinControlsHarness() override {
    DestroyWindow(m_host);
    test::PumpUntilPostedRuns();
  }
  WinControlsHarness(const WinControlsHarness&) = delete;
  WinControlsHarness& operator=(const WinControlsHarness&) = delete;

  std::unique_ptr<iButton> CreateButton() override { return m_factory.CreateiButton(Host()); }
  std::unique_ptr<BForm> CreateFrame() override { return m_factory.CreateBForm(Host()); }
  PictureLoader& Pictures() override { return m_factory.Pictures(); }
  plat::Graphics& Graphics() override { return m_graphics; }
  WindowHandle Host() override { return reinterpret_cast<WindowHandle>(m_host); }
  unsigned PixelOf(const plat::Surface& s, int x, int y) override {
    return ToRgb(GetPixel(dynamic_cast<const win32::GdiSource&>(s).PixelsFor(win32::SystemDpi()).dc, x, y));
  }
  unsigned ShownPixel(WindowHandle control, int x, int y) override {
    UpdateWindow(AsHwnd(control));
    win32::WindowDc dc(AsHwnd(control));
    return ToRgb(GetPixel(dc.Get(), x, y));
  }
  Point OnScreen(WindowHandle control, int x, int y) override {
    POINT p{x, y};
    ClientToScreen(AsHwnd(control), &p);
    return {p.x, p.y};
  }
  Size PixelSize(WindowHandle control) override {
    RECT r;
    GetWindowRect(AsHwnd(control), &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  Point HostOrigin() override {
    RECT r;
    GetWindowRect(m_host, &r);
    return {r.left, r.top};
  }

  // Fonts are made with the code page's Chinese character set, which no
  // Latin face here has; the monospaced CJK face has other widths.
  std::string OtherFace() override { return "WenQuanYi Zen Hei Mono"; }

  // Puts the pointer there and lets the windows see a move.
  void MoveTo(Point p) override {
    SetCursorPos(p.x, p.y);
    Mouse(MOUSEEVENTF_MOVE);
  }
  void Press(MouseButton b) override { Mouse(b == kLeft ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN); }
  void Release(MouseButton b) override { Mouse(b == kLeft ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP); }
  void Click(MouseButton b) override {
    Press(b);
    Release(b);
  }
  void DoubleClick() override {
    Click(kLeft);
    Click(kLeft);
  }
  void SendKey(WindowHandle control, Key key, bool down) override {
    SetForegroundWindow(m_host);
    SetFocus(AsHwnd(control));
    SendMessageA(AsHwnd(control), down ? WM_KEYDOWN : WM_KEYUP, key == kSpace ? VK_SPACE : VK_RETURN, 0);
  }
  // The press runs the system's move loop inside the frame's handler, so
  // the rest of the drag comes from another thread while this one pumps.
  int Drag(Point start, Point step, int steps, const std::function<int()>& count) override {
    MoveTo(start);
    test::PumpUntilPostedRuns();
    const int before = count();
    std::atomic<int> held{-1};
    std::atomic<bool> released{false};
    const DWORD pumping = GetCurrentThreadId();
    std::thread drag([&] {
      // Once the move loop holds the pointer (it has begun on the pumping thread).
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      GUITHREADINFO gui{};
      gui.cbSize = sizeof gui;
      while (!(GetGUIThreadInfo(pumping, &gui) && (gui.flags & GUI_INMOVESIZE)) &&
             std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      for (int i = 1; i <= steps; ++i) {
        SetCursorPos(start.x + i * step.x, start.y + i * step.y);
        Mouse(MOUSEEVENTF_MOVE);
        // The moves come spaced as a hand spaces them, each one its own
        // step for the move loop; where the window ends up is waited on below.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
      }
      held = count();
      Release(kLeft);
      released = true;
    });
    Press(kLeft);
    test::PumpUntil([&] { return released && count() != before; });
    drag.join();
    return held;
  }
  void CatchUp() override { EXPECT_TRUE(test::PumpUntilPostedRuns()); }
  bool PumpUntil(const std::function<bool()>& done, int ms) override { return test::PumpUntil(done, ms); }

 private:
  win32::GdiGraphics m_graphics;
  win32::WinControlFactory m_factory;
  HWND m_host = nullptr;
};

}  // namespace

std::unique_ptr<ControlsHarness> MakeControlsHarness() {
  return std::make_unique<WinControlsHarness>();
}

namespace {

// The caption's Chinese characters are real glyphs of the face GDI picked,
// not the missing-glyph box.
TEST(WinControlsFont, CaptionFaceHasTheChineseGlyphs) {
  WinTestApp();
  auto canvas = win32::GdiCanvas::CreateBuffer({10, 10});
  win32::UniqueFont font = win32::CreateFontFromSpec(BForm::CaptionFont());
  SelectObject(canvas->Dc(), font.Get());
  // Characters the selected font lacks are marked with 0xFFFF.
  const wchar_t text[] = {0x7B14, 0x523B, 0};  // "笔刻"
  WORD glyphs[2] = {};
  ASSERT_NE(GetGlyphIndicesW(canvas->Dc(), text, 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS), GDI_ERROR);
  EXPECT_NE(glyphs[0], 0xFFFF);
  EXPECT_NE(glyphs[1], 0xFFFF);
  SelectObject(canvas->Dc(), GetStockObject(SYSTEM_FONT));
}

}  // namespace
}  // namespace brek::test
