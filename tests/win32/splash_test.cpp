// The splash window of the Windows build: layered, exactly the picture's
// size, centred, and letting presses on its transparent pixels through.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/public_data.h"
#include "win32/win_test_env.h"

namespace brek {
namespace {

// A green popup is laid under the splash, and clicks injected on opaque and transparent pixels
// show which window receives them. The popup's procedure has no access to the fixture, so it
// reports through two globals that SetUp resets. The tests at the end take another path: LogOf
// points the event log at a temporary file, lets a callback ask a form for a picture that does not
// exist, and returns what was written.
int g_belowPresses = 0;
POINT g_belowPressedAt{-1, -1};  // on the screen, the last press

LRESULT CALLBACK BelowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == WM_LBUTTONDOWN) {
    ++g_belowPresses;
    // The coordinates are signed 16-bit client positions: without the cast to short, -1 would read
    // as 65535. They are then turned into screen positions, to compare with the point clicked.
    g_belowPressedAt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(hwnd, &g_belowPressedAt);
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WinTestApp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = BelowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = CreateSolidBrush(RGB(0x20, 0xC0, 0x40));
    wc.lpszClassName = "SplashTestBelow";
    // Runs before each test. When the class is already registered the call fails and the earlier
    // class, with the same procedure, serves; the check on the created window is the one that
    // counts.
    RegisterClassA(&wc);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // 600 x 400 around the screen's centre reaches past the 356 x 122 splash on every side, so any
    // press the splash lets through lands here. It is created first, so the splash comes up on
    // top.
    below = CreateWindowExA(0, "SplashTestBelow", "below", WS_POPUP | WS_VISIBLE, sw / 2 - 300, sh / 2 - 200,
                            600, 400, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(below);
    test::PumpUntilPostedRuns();
    g_belowPresses = 0;
    g_belowPressedAt = {-1, -1};

    plat::FormOptions options;
    options.clientSize = {356, 122};
    splash = test::WinTestApp().CreateForm(options, nullptr);
    splash->ShowLayeredPng(kSplashPng);
    splash->CenterOnScreen();
    splash->Show();
    hwnd = reinterpret_cast<HWND>(splash->Handle());
    test::PumpUntilPostedRuns();
  }
  void TearDown() override {
    splash.reset();
    DestroyWindow(below);
    test::PumpUntilPostedRuns();
  }

  HWND below = nullptr;
  HWND hwnd = nullptr;
  std::unique_ptr<plat::Form> splash;
};

TEST_F(SplashTest, IsALayeredWindowOfThePicturesSizeAtTheCentre) {
  EXPECT_TRUE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_POPUP);
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 356);
  EXPECT_EQ(r.bottom - r.top, 122);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 356) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 122) / 2);
}

TEST_F(SplashTest, PressesOnTransparentPixelsReachTheWindowBelow) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  // Half of 356 and 122, the picture's middle, which is opaque.
  test::ClickAt(r.left + 178, r.top + 61);
  // Then the corner, whose pixel is fully transparent: once that press has
  // arrived below, so would the first have.
  test::ClickAt(r.left, r.top);
  // Waits for the corner's own position, as a count of 1 could also come from the first press.
  EXPECT_TRUE(
      test::PumpUntil([&] { return g_belowPressedAt.x == r.left && g_belowPressedAt.y == r.top; }, 3000));
  EXPECT_EQ(g_belowPresses, 1) << "the opaque picture takes the press";
}

TEST_F(SplashTest, ReleasingAndShowingAgainKeepsThePicture) {
  // Each surface starts and shuts down its own GDI+ session.
  plat::FormOptions options;
  // A second form loads and releases the same picture while the splash still shows it; the splash
  // must keep its size. After that the splash itself releases and loads again.
  auto second = test::WinTestApp().CreateForm(options, nullptr);
  second->ShowLayeredPng(kSplashPng);
  second->ReleaseLayeredPng();
  second.reset();
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 356);
  splash->ReleaseLayeredPng();
  splash->ShowLayeredPng(kSplashPng);
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 356);
}

}  // namespace
}  // namespace brek

namespace brek {
namespace {

// The event log's one line for a picture the program does not carry, as
// the window that asked for it reports it.
std::string LogOf(const std::function<void(plat::Form&)>& use) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  // GetTempPathA's result ends in a backslash, so the name follows directly.
  const std::string logPath = std::string(temp) + "brek_missing_picture.log";
  // A file left by an earlier run would otherwise be returned as this run's text.
  DeleteFileA(logPath.c_str());
  SetEnvironmentVariableA("BREKMOOR_EVENT_LOG", logPath.c_str());
  plat::FormOptions options;
  options.clientSize = {50, 40};
  auto form = test::WinTestApp().CreateForm(options, nullptr);
  use(*form);
  form->Show();
  test::PumpUntilPostedRuns();
  // The form goes while the variable is still set, so that whatever it logs up to its end is in
  // the file before it is read.
  form.reset();
  SetEnvironmentVariableA("BREKMOOR_EVENT_LOG", nullptr);
  char line[256] = {};
  FILE* f = std::fopen(logPath.c_str(), "rb");
  // Tells a log that was never created from one that is empty.
  if (!f) return "(no log)";
  const std::size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  return std::string(line, n);
}

TEST(LayeredPicture, AMissingPictureLeavesAnInvisibleWindowAndALogLine) {
  EXPECT_EQ(LogOf([](plat::Form& form) {
              // The release after the failed load must add nothing: the whole text is compared, so
              // a second line would fail the test.
              form.ShowLayeredPng(999);
              form.ReleaseLayeredPng();
            }),
            "PublicData.LoadPngResource: resource PNG/999 is missing\n");
}

// The line names the call that asked and the resource's type, so it differs from the layered
// window's although the number is the same.
TEST(ChildPicture, AMissingBitmapLogsTheSameLineAsOnLinux) {
  EXPECT_EQ(LogOf([](plat::Form& form) {
              form.AddPicture({0, 0, 20, 20}, 999, Rgb(255, 255, 255), {});
            }),
            "Form.AddPicture: resource BITMAP/999 is missing\n");
}

}  // namespace
}  // namespace brek
