// Windows at the screen's scale, under Wine: the suite runs at 96 dots per
// inch with the others, and again in prefixes set to 144 and 192
// (BREKMOOR_TEST_DPI names the resolution the prefix was given).
#include "backend/win32/dpi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "backend/win32/button_host.h"
#include "backend/win32/canvas_gdi.h"
#include "backend/win32/png_gdiplus.h"
#include "backend/win32/shape_region.h"
#include "backend/win32/win_child.h"
#include "backend/win32/win_form.h"
#include "backend/win32/win_screen.h"
#include "dpi_form.h"
#include "strip_form.h"
#include "win_test_env.h"

namespace brek::test {
namespace {

// The artwork set the expected resolution draws from: 96 the 1x, 144 the
// 1.5x, 192 the 2x.
int ExpectedSet() {
  const int dpi = ExpectedDpi();
  return dpi <= 96 ? 100 : dpi <= 144 ? 150 : 200;
}

struct ScaleCase {
  int dpi;
  int device100;    // 100 logical pixels
  int logicalOf75;  // 75 device pixels
  double twipsPerPixel;
  int set;
  double drawFactor;
};

TEST(WinDpiScale, ConvertsAndChoosesArtworkByTheWindowsDpi) {
  const ScaleCase cases[] = {
      {96, 100, 75, 15.0, 100, 1.0},  {120, 125, 60, 12.0, 150, 1.25 / 1.5},
      {144, 150, 50, 10.0, 150, 1.0}, {192, 200, 38, 7.5, 200, 1.0},  // 37.5: halves to even
      {288, 300, 25, 5.0, 200, 1.5},
  };
  for (const ScaleCase& c : cases) {
    const win32::DpiScale s{c.dpi};
    EXPECT_EQ(s.ToDevice(100), c.device100) << c.dpi;
    EXPECT_EQ(s.ToLogical(75), c.logicalOf75) << c.dpi;
    EXPECT_DOUBLE_EQ(s.TwipsPerPixel(), c.twipsPerPixel) << c.dpi;
    EXPECT_FLOAT_EQ(s.TwipsFromDevice(30), static_cast<float>(30 * c.twipsPerPixel)) << c.dpi;
    EXPECT_EQ(s.Artwork().setPercent, c.set) << c.dpi;
    EXPECT_DOUBLE_EQ(s.Artwork().drawFactor, c.drawFactor) << c.dpi;
    // Neighbouring rectangles stay neighbours: edges are rounded on their own.
    const Rect a = s.ToDevice(Rect{0, 0, 33, 10});
    const Rect b = s.ToDevice(Rect{33, 0, 67, 10});
    EXPECT_EQ(a.right, b.left) << c.dpi;
  }
}

// A buffer drawn in logical pixels at each scale, read back in its device pixels.
TEST(WinDpiCanvas, DrawsLogicalPixelsAtTheBuffersResolution) {
  for (int dpi : {96, 144, 192}) {
    const win32::DpiScale s{dpi};
    auto canvas = win32::GdiCanvas::CreateBuffer({40, 20}, dpi);
    EXPECT_EQ(canvas->GetSize(), (Size{40, 20})) << dpi;
    BITMAP bm{};
    GetObjectA(GetCurrentObject(canvas->Dc(), OBJ_BITMAP), sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, s.ToDevice(40)) << dpi;
    EXPECT_EQ(bm.bmHeight, s.ToDevice(20)) << dpi;
    auto at = [&](int x, int y) { return GetPixel(canvas->Dc(), x, y); };

    canvas->FillRect({2, 2, 5, 5}, Rgb(255, 0, 0));
    EXPECT_EQ(at(s.ToDevice(2), s.ToDevice(2)), RGB(255, 0, 0)) << dpi;
    EXPECT_EQ(at(s.ToDevice(5) - 1, s.ToDevice(5) - 1), RGB(255, 0, 0)) << dpi;
    EXPECT_EQ(at(s.ToDevice(5), s.ToDevice(2)), RGB(0, 0, 0)) << dpi;

    // A line leaves out its end point, whichever way it runs.
    canvas->DrawLine({10, 8}, {16, 8}, Rgb(0, 255, 0));
    canvas->DrawLine({26, 8}, {20, 8}, Rgb(0, 255, 0));
    EXPECT_EQ(at(s.ToDevice(10), s.ToDevice(8)), RGB(0, 255, 0)) << dpi;
    EXPECT_EQ(at(s.ToDevice(16), s.ToDevice(8)), RGB(0, 0, 0)) << dpi;
    EXPECT_EQ(at(s.ToDevice(20), s.ToDevice(8)), RGB(0, 0, 0)) << dpi;
    EXPECT_EQ(at(s.ToDevice(21), s.ToDevice(8)), RGB(0, 255, 0)) << dpi;
    EXPECT_EQ(at(s.ToDevice(27) - 1, s.ToDevice(9) - 1), RGB(0, 255, 0)) << dpi;

    // A copy from a buffer of the same scale goes pixel for pixel.
    auto target = win32::GdiCanvas::CreateBuffer({40, 20}, dpi);
    target->Blit({0, 0, 40, 20}, *canvas, {0, 0, 40, 20});
    int differ = 0;
    for (int y = 0; y < bm.bmHeight; ++y)
      for (int x = 0; x < bm.bmWidth; ++x) differ += GetPixel(target->Dc(), x, y) != at(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0) << dpi;
  }
}

class WinDpi : public DpiFormTest {
 protected:
  RECT ChildRect(HWND child) const {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, form->Hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
};

TEST_F(WinDpi, WindowsTakeTheScreensDpi) {
  EXPECT_EQ(win32::SystemDpi(), ExpectedDpi());
  EXPECT_EQ(win32::WindowDpi(form->Hwnd()), ExpectedDpi());
  EXPECT_EQ(win32::WindowDpi(nullptr), ExpectedDpi());
}

TEST_F(WinDpi, FormsAndChildrenKeepTheirLogicalSizeInDevicePixels) {
  RECT client{};
  GetClientRect(form->Hwnd(), &client);
  EXPECT_EQ(client.right, Device(300));
  EXPECT_EQ(client.bottom, Device(200));
  const Rect bounds = form->Bounds();
  EXPECT_EQ(bounds.left, 40);
  EXPECT_EQ(bounds.top, 30);
  EXPECT_EQ(bounds.Width(), 300);
  EXPECT_EQ(bounds.Height(), 200);

  auto panel = form->AddPanel({10, 20, 110, 70}, Rgb(10, 20, 30), {});
  const RECT r = ChildRect(reinterpret_cast<HWND>(panel->Handle()));
  EXPECT_EQ(r.left, Device(10));
  EXPECT_EQ(r.top, Device(20));
  EXPECT_EQ(r.right, Device(110));
  EXPECT_EQ(r.bottom, Device(70));
  EXPECT_EQ(panel->ClientSize(), (Size{100, 50}));

  // The screen comes in the same logical pixels, and its twips per pixel
  // are those of the forms' layout.
  EXPECT_EQ(win32::TheScreen().ScreenRect().Width(),
            win32::DpiScale{ExpectedDpi()}.ToLogical(GetSystemMetrics(SM_CXSCREEN)));
  EXPECT_DOUBLE_EQ(win32::TheScreen().TwipsPerPixelX(), 15.0) << "at every scale";
  EXPECT_DOUBLE_EQ(win32::TheScreen().TwipsPerPixelY(), 15.0);
}

TEST_F(WinDpi, PressesArriveInLogicalPixelsAndTwips) {
  // A press on the form's own surface reaches the portable form in logical pixels.
  struct Events : plat::FormEvents {
    void OnMouseDown(int button, Point where) override {
      pressed = button;
      at = where;
    }
    int pressed = 0;
    Point at;
  } events;
  plat::FormOptions options;
  options.clientSize = {200, 100};
  win32::WinForm pressed(options, &events);
  pressed.Move({300, 200});
  pressed.Show();
  PumpUntilPostedRuns();
  POINT p{Device(50), Device(40)};
  ClientToScreen(pressed.Hwnd(), &p);
  ClickAt(p.x, p.y);
  ASSERT_TRUE(PumpUntil([&] { return events.pressed != 0; }, 2000));
  EXPECT_EQ(events.pressed, 1);
  EXPECT_EQ(events.at, (Point{50, 40}));

  // Pointer positions in a control's window become twips at the window's
  // twips per pixel: 1,440 / DPI.
  const double perPixel = 1440.0 / ExpectedDpi();
  EXPECT_DOUBLE_EQ(win32::ScaleOf(pressed.Hwnd()).TwipsPerPixel(), perPixel);
  EXPECT_FLOAT_EQ(win32::TwipsX(pressed.Hwnd(), MAKELPARAM(Device(20), Device(8))),
                  static_cast<float>(Device(20) * perPixel));
  EXPECT_FLOAT_EQ(win32::TwipsY(pressed.Hwnd(), MAKELPARAM(Device(20), Device(8))),
                  static_cast<float>(Device(8) * perPixel));
}

TEST_F(WinDpi, TheSplashShowsTheArtworkSetOfItsScalePixelForPixel) {
  const std::unique_ptr<win32::WinForm> shown = ShowSplash();
  win32::WinForm& splash = *shown;
  EXPECT_EQ(splash.PictureSet(), ExpectedSet());
  RECT r{};
  GetWindowRect(splash.Hwnd(), &r);
  EXPECT_EQ(r.right - r.left, Device(356));
  EXPECT_EQ(r.bottom - r.top, Device(122));
  EXPECT_EQ(splash.Bounds().Width(), 356);

  // The screen shows the set's own pixels where they are opaque.
  const std::string type = ExpectedSet() == 100 ? "PNG" : "PNG_" + std::to_string(ExpectedSet());
  win32::UniquePng art = win32::LoadPngResourceOfType(type, 102);
  ASSERT_TRUE(art);
  win32::UniqueBitmap bitmap = win32::PremultipliedBitmap(*art.Get());
  ASSERT_TRUE(bitmap);
  win32::MemoryDc pixels = win32::CreateDCForBitmap(std::move(bitmap));
  HDC screen = GetDC(nullptr);
  int compared = 0;
  for (POINT at :
       {POINT{Device(178), Device(61)}, POINT{Device(60), Device(60)}, POINT{Device(300), Device(70)}}) {
    const COLORREF want = GetPixel(pixels.Get(), at.x, at.y);
    BITMAP bm{};
    GetObjectA(GetCurrentObject(pixels.Get(), OBJ_BITMAP), sizeof bm, &bm);
    const auto* row =
        static_cast<const std::uint32_t*>(bm.bmBits) + static_cast<std::ptrdiff_t>(at.y) * bm.bmWidth;
    if ((row[at.x] >> 24) != 255) continue;  // only opaque pixels show unblended
    EXPECT_EQ(GetPixel(screen, r.left + at.x, r.top + at.y), want) << at.x << "," << at.y;
    ++compared;
  }
  ReleaseDC(nullptr, screen);
  EXPECT_GT(compared, 0) << "no opaque pixel at the points compared";
}

TEST_F(WinDpi, APictureChildDrawsTheArtworkSetOfItsScale) {
  auto logo = form->AddPicture({100, 50, 129, 79}, 105, Rgb(0, 0, 0), {});
  auto* child = dynamic_cast<win32::WinChild*>(logo.get());
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->PictureSet(), ExpectedSet());
  UpdateWindow(child->Hwnd());
  PumpUntilPostedRuns();
  // Compare against the set the program carries, pixel for pixel.
  win32::MemoryDc pixels;
  if (ExpectedSet() == 100) {
    pixels = win32::CreateDCForBitmap(
        win32::UniqueBitmap(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(105))));
  } else {
    win32::UniquePng art = win32::LoadPngResourceOfType("BITMAP_" + std::to_string(ExpectedSet()), 105);
    ASSERT_TRUE(art);
    pixels = win32::CreateDCForBitmap(win32::PremultipliedBitmap(*art.Get()));
  }
  POINT origin{0, 0};
  ClientToScreen(child->Hwnd(), &origin);
  HDC screen = GetDC(nullptr);
  for (POINT at : {POINT{Device(14), Device(14)}, POINT{Device(5), Device(20)}, POINT{Device(22), Device(9)}})
    EXPECT_EQ(GetPixel(screen, origin.x + at.x, origin.y + at.y), GetPixel(pixels.Get(), at.x, at.y))
        << at.x << "," << at.y;
  ReleaseDC(nullptr, screen);
}

TEST_F(WinDpi, ADpiChangeMovesToTheSuggestedRectangleAndPlacesEverythingAgain) {
  auto panel = form->AddPanel({10, 20, 110, 70}, Rgb(10, 20, 30), {});
  const HWND child = reinterpret_cast<HWND>(panel->Handle());
  win32::SetLogicalRoundRectRegion(form->Hwnd(), 301, 201, 3, 3);
  // Disturbed as a system would leave them after a move between monitors.
  MoveWindow(child, 0, 0, 1, 1, FALSE);
  SetWindowRgn(form->Hwnd(), nullptr, FALSE);

  RECT suggested{60, 50, 60 + Device(300), 50 + Device(200)};
  SendMessageA(form->Hwnd(), WM_DPICHANGED, MAKEWPARAM(ExpectedDpi(), ExpectedDpi()),
               reinterpret_cast<LPARAM>(&suggested));
  RECT now{};
  GetWindowRect(form->Hwnd(), &now);
  EXPECT_TRUE(EqualRect(&now, &suggested))
      << now.left << "," << now.top << " " << now.right << "," << now.bottom;
  const RECT r = ChildRect(child);
  EXPECT_EQ(r.left, Device(10));
  EXPECT_EQ(r.top, Device(20));
  EXPECT_EQ(r.right, Device(110));
  EXPECT_EQ(r.bottom, Device(70));
  RECT box{};
  ASSERT_NE(GetWindowRgnBox(form->Hwnd(), &box), ERROR) << "the shape is set again";
  EXPECT_EQ(box.right, Device(301) - 1);
  EXPECT_EQ(box.bottom, Device(201) - 1);
  win32::ForgetLogicalShape(form->Hwnd());
}

TEST(WinDpiTabStrip, LaysOutInLogicalPixelsAndHitTestsAtTheScale) {
  StripForm f(0);
  f.Strip().SetSelected(0);
  PumpUntilPostedRuns();
  RECT strip{};
  GetClientRect(f.host->Hwnd(), &strip);
  EXPECT_EQ(strip.right, Device(600));
  // The strip's own arithmetic is that of 96 dots per inch at every scale.
  EXPECT_EQ(f.Strip().TabItems().Item(1)->Left(), 122);
  // A press at the device position of logical (290, 12) hits tab 2, as at 96.
  f.Click(Device(40 + 250), Device(12));
  EXPECT_EQ(f.Strip().Selected(), 2);
  // The middle of tab 0 selects it again.
  f.Click(Device(40 + 60), Device(12));
  EXPECT_EQ(f.Strip().Selected(), 0);
}

}  // namespace
}  // namespace brek::test
