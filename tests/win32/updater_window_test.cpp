// The updater's window on Windows under Wine: its controls stack as they
// were placed (the crest and the close button on the title frame above it,
// so they are seen and take the clicks), and its close and cancel buttons
// ask its owner, driven with injected input.
#include <gtest/gtest.h>

#include "backend/win32/button_host.h"
#include "backend/win32/canvas_gdi.h"
#include "backend/win32/window_extras.h"
#include "updater/update_frm.h"
#include "win32/win_test_env.h"

namespace brek {
namespace {

class UpdaterWindowTest : public ::testing::Test {
 protected:
  win32::WinApp& app = test::WinTestApp();
  win32::GdiGraphics graphics{GetModuleHandleA(nullptr)};
  win32::WinControlFactory controls{graphics};
  win32::WinWindowExtras extras{graphics};
  Skin skin{app, extras, controls, controls, controls.Pictures()};
  int asked = 0;
  UpdateFrm frm{skin, [this] { ++asked; }};

  // The child of the window that lies on top at a client point.
  HWND TopChildAt(int x, int y) {
    HWND window = reinterpret_cast<HWND>(frm.PlatformForm()->Handle());
    POINT p{x, y};
    ClientToScreen(window, &p);
    return WindowFromPoint(p);
  }
};

TEST_F(UpdaterWindowTest, TheCrestAndTheCloseButtonLieAboveTheTitleFrame) {
  frm.Show();
  test::PumpUntilPostedRuns();
  const HWND close = reinterpret_cast<HWND>(frm.closebtn()->hWnd());
  RECT r{};
  GetWindowRect(close, &r);
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  EXPECT_EQ(WindowFromPoint(centre), close);
  const HWND crest = TopChildAt(20, 16);
  ASSERT_NE(crest, nullptr);
  EXPECT_NE(crest, reinterpret_cast<HWND>(frm.PlatformForm()->Handle()));
  RECT c{};
  GetWindowRect(crest, &c);
  EXPECT_EQ(c.right - c.left, 29);  // the crest picture, not the title frame
  EXPECT_EQ(TopChildAt(UpdateFrm::kCancelRect.left + 10, UpdateFrm::kCancelRect.top + 10),
            reinterpret_cast<HWND>(frm.cancelbtn()->hWnd()));
}

TEST_F(UpdaterWindowTest, ClickingCloseOrCancelAsksTheOwnerAndTheWindowStays) {
  frm.Show();
  test::PumpUntilPostedRuns();
  for (iButton* button : {frm.closebtn(), frm.cancelbtn()}) {
    RECT r{};
    GetWindowRect(reinterpret_cast<HWND>(button->hWnd()), &r);
    const int before = asked;
    test::ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    test::PumpUntil([&] { return asked > before; });
  }
  test::PumpUntilPostedRuns();  // what the clicks set off has run
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(IsWindowVisible(reinterpret_cast<HWND>(frm.PlatformForm()->Handle())));
}

}  // namespace
}  // namespace brek
