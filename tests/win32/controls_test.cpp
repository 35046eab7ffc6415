// The skinned button and title frame as Windows child windows under Wine,
// driven with injected input: hover, press, release and toggle faces read
// back from the button's window at chosen pixels, and a title frame dragged
// moves its window through the system's caption move.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/win32/canvas_gdi.h"
#include "backend/win32/handles.h"
#include "backend/win32/ibutton_host.h"
#include "controls/bform.h"
#include "controls/ibutton.h"
#include "win32/win_test_env.h"

namespace brek {
namespace {

constexpr int kMinStrip = 101;     // 72 x 18, three states
constexpr int kMinMaxStrip = 102;  // 150 x 18, two sets of three

COLORREF PixelOf(const plat::Surface& s, int x, int y) {
  return GetPixel(dynamic_cast<const win32::GdiSource&>(s).SourceDc(), x, y);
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

// Puts the pointer there and lets the windows see a move.
void MoveTo(POINT p) {
  SetCursorPos(p.x, p.y);
  Mouse(MOUSEEVENTF_MOVE);
}

class WinControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WinTestApp();
    graphics = std::make_unique<win32::GdiGraphics>(GetModuleHandleA(nullptr));
    factory = std::make_unique<win32::WinControlFactory>(*graphics);
    host = CreateHost();
    ASSERT_NE(host, nullptr);
    MoveTo({5, 5});
    test::PumpFor(50);
  }
  void TearDown() override {
    button.reset();
    frame.reset();
    DestroyWindow(host);
    test::PumpFor(20);
  }

  POINT OnScreen(WindowHandle control, int x, int y) {
    POINT p{x, y};
    ClientToScreen(reinterpret_cast<HWND>(control), &p);
    return p;
  }
  // A pixel where the three faces of the set from `first` on all differ.
  POINT Distinct(const iButton& b, int first) {
    const Size s = b.StatePictureSize();
    const auto& p = b.StatePictures();
    for (int y = 0; y < s.cy; ++y)
      for (int x = 0; x < s.cx; ++x) {
        const COLORREF a = PixelOf(*p[first], x, y), h = PixelOf(*p[first + 1], x, y),
                       d = PixelOf(*p[first + 2], x, y);
        if (a != h && h != d && a != d) return {x, y};
      }
    return {-1, -1};
  }
  // Whether the button's window shows the picture at `at`.
  bool Shows(const iButton& b, int picture, POINT at) {
    const COLORREF want = PixelOf(*b.StatePictures()[picture], at.x, at.y);
    COLORREF seen = 0;
    const bool ok = test::PumpUntil(
        [&] {
          UpdateWindow(reinterpret_cast<HWND>(b.hWnd()));
          win32::WindowDc dc(reinterpret_cast<HWND>(b.hWnd()));
          seen = GetPixel(dc.Get(), at.x, at.y);
          return seen == want;
        },
        3000);
    if (!ok)
      ADD_FAILURE() << "picture " << picture << ": window shows " << std::hex << seen << ", picture " << want;
    return ok;
  }

  std::unique_ptr<win32::GdiGraphics> graphics;
  std::unique_ptr<win32::WinControlFactory> factory;
  HWND host = nullptr;
  std::unique_ptr<iButton> button;
  std::unique_ptr<BForm> frame;
};

TEST_F(WinControlsTest, StripButtonShowsHoverPressedAndClicksOnRelease) {
  button = factory->CreateiButton(reinterpret_cast<WindowHandle>(host));
  int clicks = 0, outs = 0;
  button->events.Click = [&] { ++clicks; };
  button->events.MouseOut = [&] { ++outs; };
  button->AutoSize(true);
  button->BackPicture(factory->Pictures().LoadPicture("BITMAP", kMinStrip));
  button->Move(300, 300, 0, 0);
  ASSERT_TRUE(button->PicturesReady());
  EXPECT_EQ(button->SizeTwips(), (Size{360, 270}));
  RECT r;
  GetWindowRect(reinterpret_cast<HWND>(button->hWnd()), &r);
  EXPECT_EQ(r.right - r.left, 24);
  EXPECT_EQ(r.bottom - r.top, 18);
  const POINT at = Distinct(*button, 0);
  ASSERT_GE(at.x, 0);
  ASSERT_TRUE(Shows(*button, 0, at));
  EXPECT_TRUE(test::PumpUntil([&] { return outs == 1; })) << "the start-up MouseOut";

  MoveTo(OnScreen(button->hWnd(), 12, 9));
  EXPECT_TRUE(Shows(*button, 1, at)) << "hover";
  Mouse(MOUSEEVENTF_LEFTDOWN);
  EXPECT_TRUE(Shows(*button, 2, at)) << "pressed";
  MoveTo(OnScreen(button->hWnd(), 60, 9));
  EXPECT_TRUE(Shows(*button, 0, at)) << "normal while dragged off";
  MoveTo(OnScreen(button->hWnd(), 12, 9));
  EXPECT_TRUE(Shows(*button, 2, at)) << "pressed again";
  Mouse(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(Shows(*button, 1, at)) << "hover after the release";
  EXPECT_TRUE(test::PumpUntil([&] { return clicks == 1; }));

  MoveTo({5, 5});
  EXPECT_TRUE(Shows(*button, 0, at)) << "normal after leaving";
  EXPECT_TRUE(test::PumpUntil([&] { return outs == 2; }));
  EXPECT_EQ(clicks, 1);
}

TEST_F(WinControlsTest, ToggleFlipsValueBeforeClickAndShowsTheOnFace) {
  button = factory->CreateiButton(reinterpret_cast<WindowHandle>(host));
  bool valueInClick = false;
  button->events.Click = [&] { valueInClick = button->Value(); };
  button->Style(1);
  button->AutoSize(true);
  button->BackPicture(factory->Pictures().LoadPicture("BITMAP", kMinMaxStrip));
  button->Move(1500, 300, 0, 0);
  EXPECT_EQ(button->SizeTwips(), (Size{375, 270}));
  const POINT at = Distinct(*button, 3);
  ASSERT_GE(at.x, 0);
  ASSERT_TRUE(Shows(*button, 0, at));
  MoveTo(OnScreen(button->hWnd(), 12, 9));
  ASSERT_TRUE(Shows(*button, 1, at));
  Mouse(MOUSEEVENTF_LEFTDOWN);
  Mouse(MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(test::PumpUntil([&] { return button->Value(); }));
  EXPECT_TRUE(valueInClick);
  EXPECT_TRUE(Shows(*button, 4, at)) << "hover face of the on set";
  MoveTo({5, 5});
  EXPECT_TRUE(Shows(*button, 3, at)) << "normal face of the on set";
}

TEST_F(WinControlsTest, DoubleClickTakesThePlaceOfTheSecondPress) {
  button = factory->CreateiButton(reinterpret_cast<WindowHandle>(host));
  std::vector<std::string> seen;
  button->events.Click = [&] { seen.push_back("Click"); };
  button->events.DBClick = [&] { seen.push_back("DBClick"); };
  button->events.MouseDown = [&](std::int16_t&, std::int16_t&, float&, float&) {
    seen.push_back("MouseDown");
  };
  button->events.MouseUp = [&](std::int16_t&, std::int16_t&, float&, float&) { seen.push_back("MouseUp"); };
  button->AutoSize(true);
  button->BackPicture(factory->Pictures().LoadPicture("BITMAP", kMinStrip));
  MoveTo(OnScreen(button->hWnd(), 12, 9));
  test::PumpFor(100);
  for (int i = 0; i < 2; ++i) {
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
  }
  ASSERT_TRUE(test::PumpUntil([&] { return seen.size() >= 5; }));
  test::PumpFor(100);
  EXPECT_EQ(seen, (std::vector<std::string>{"MouseDown", "MouseUp", "Click", "DBClick", "MouseUp"}));
}

TEST_F(WinControlsTest, KeyboardSpaceClicksOnRelease) {
  button = factory->CreateiButton(reinterpret_cast<WindowHandle>(host));
  int clicks = 0;
  button->events.Click = [&] { ++clicks; };
  button->AutoSize(true);
  button->BackPicture(factory->Pictures().LoadPicture("BITMAP", kMinStrip));
  SetForegroundWindow(host);
  SetFocus(reinterpret_cast<HWND>(button->hWnd()));
  const HWND b = reinterpret_cast<HWND>(button->hWnd());
  SendMessageA(b, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(button->DrawnState(), iButton::kPressed);
  EXPECT_EQ(clicks, 0);
  SendMessageA(b, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(clicks, 1);
  SendMessageA(b, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(clicks, 2) << "Enter clicks on key down";
}

TEST_F(WinControlsTest, DraggingTheTitleFrameMovesItsWindowThenRaisesMouseDown) {
  frame = factory->CreateBForm(reinterpret_cast<WindowHandle>(host));
  frame->frmHwnd(reinterpret_cast<WindowHandle>(host));
  frame->Caption("笔刻摩尔");
  frame->Move(0, 0, 4500, 0);
  EXPECT_EQ(frame->SizeTwips(), (Size{4500, 500}));
  std::atomic<int> downs{0};
  int downsWhileHeld = -1;
  frame->events.MouseDown = [&](std::int16_t&, std::int16_t&, float&, float&) { ++downs; };
  test::PumpFor(100);
  {
    // The title band shows the frame bitmap's middle tile.
    UpdateWindow(reinterpret_cast<HWND>(frame->hWnd()));
    win32::WindowDc dc(reinterpret_cast<HWND>(frame->hWnd()));
    EXPECT_EQ(GetPixel(dc.Get(), 150, 20), PixelOf(*frame->PP(), 20 + 150 % 20, 20));
  }
  RECT before;
  GetWindowRect(host, &before);
  const POINT start = OnScreen(frame->hWnd(), 150, 20);
  MoveTo(start);
  test::PumpFor(50);
  // The press runs the system's move loop inside the frame's handler, so
  // the rest of the drag comes from another thread.
  std::thread drag([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int step = 1; step <= 5; ++step) {
      SetCursorPos(start.x + step * 20, start.y + step * 10);
      Mouse(MOUSEEVENTF_MOVE);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    downsWhileHeld = downs.load();
    Mouse(MOUSEEVENTF_LEFTUP);
  });
  Mouse(MOUSEEVENTF_LEFTDOWN);
  const bool raised = test::PumpUntil([&] { return downs == 1; });
  drag.join();
  ASSERT_TRUE(raised);
  EXPECT_EQ(downsWhileHeld, 0) << "MouseDown waits for the end of the drag";
  RECT after;
  GetWindowRect(host, &after);
  EXPECT_EQ(after.left - before.left, 100);
  EXPECT_EQ(after.top - before.top, 50);

  // A right press moves nothing and is reported at once.
  MoveTo(OnScreen(frame->hWnd(), 150, 20));
  Mouse(MOUSEEVENTF_RIGHTDOWN);
  Mouse(MOUSEEVENTF_RIGHTUP);
  EXPECT_TRUE(test::PumpUntil([&] { return downs == 2; }));
  RECT still;
  GetWindowRect(host, &still);
  EXPECT_EQ(still.left, after.left);
}

}  // namespace
}  // namespace brek

namespace brek {
namespace {

// Captions in "宋体" render in an installed Chinese face: the text measures
// as in that face, and the Chinese characters are not the missing-glyph box.
TEST(WinControlsFont, CaptionFaceResolvesToAnInstalledCjkFace) {
  test::WinTestApp();
  auto canvas = win32::GdiCanvas::CreateBuffer({10, 10});
  const plat::FontSpec caption = BForm::CaptionFont();
  const Size chinese = canvas->TextExtent("笔刻摩尔", caption);
  EXPECT_GT(chinese.cx, 0);
  win32::UniqueFont font = win32::CreateFontFromSpec(caption);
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
}  // namespace brek

namespace brek {
namespace {

// Icons are PNG pictures with alpha: a copy blends them over the button.
TEST(WinControlsIcon, PngIconKeepsItsAlphaWhenCopied) {
  test::WinTestApp();
  win32::GdiGraphics graphics(GetModuleHandleA(nullptr));
  const std::unique_ptr<plat::Image> icon = graphics.LoadPngResource(204);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetSize(), (Size{13, 22}));
  auto target = graphics.CreateBuffer({13, 22});
  target->FillRect({0, 0, 13, 22}, Rgb(255, 0, 0));
  target->Blit({0, 0, 13, 22}, *icon, {0, 0, 13, 22});
  int red = 0, other = 0;
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 13; ++x) (PixelOf(*target, x, y) == RGB(255, 0, 0) ? red : other)++;
  EXPECT_GT(red, 0) << "transparent pixels show the button";
  EXPECT_GT(other, 0) << "opaque pixels show the icon";
}

}  // namespace
}  // namespace brek
