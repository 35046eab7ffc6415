// A window whose scale changes while it lives: the form is told of a new
// DPI as the system tells a window dragged to a monitor of another scale
// (WM_DPICHANGED with the DPI and the suggested rectangle), and from then
// on every picture, buffer and shape of it is drawn at the new scale from
// the artwork set of that scale, while its layout stays in the same
// logical pixels. Under Wine every monitor has the prefix's DPI, so the
// change is sent; the backend takes the DPI the message names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/win32/button_host.h"
#include "backend/win32/canvas_gdi.h"
#include "backend/win32/dpi.h"
#include "backend/win32/picture_gdi.h"
#include "backend/win32/png_gdiplus.h"
#include "backend/win32/tabstrip_host.h"
#include "backend/win32/win_child.h"
#include "backend/win32/win_form.h"
#include "backend/win32/window_extras.h"
#include "controls/bform.h"
#include "controls/ibutton.h"
#include "dpi_form.h"
#include "win_test_env.h"

namespace brek::test {
namespace {

constexpr int kOkStrip = 206;  // 225 x 22, three states of 75
constexpr Size kOkState{75, 22};
constexpr int kLogo = 105;        // 29 x 29
constexpr int kKeyedStrip = 106;  // the flat tab skin, 415 x 25, corners of the key colour

// The pixels of one artwork set of a "BITMAP" resource, as the program
// carries them.
win32::MemoryDc BitmapSet(int id, int setPercent) {
  if (setPercent == scale::kSet100)
    return win32::CreateDCForBitmap(
        win32::UniqueBitmap(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id))));
  win32::UniquePng art = win32::LoadPngResourceOfType(scale::ResourceType("BITMAP", setPercent), id);
  if (!art) return {};
  return win32::CreateDCForBitmap(win32::PremultipliedBitmap(*art.Get()));
}

int SetOf(int dpi) {
  return win32::DpiScale{dpi}.Artwork().setPercent;
}

// The device pixels of a window's client area as the screen shows them.
win32::MemoryDc ShownPixels(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  win32::MemoryDc copy = win32::CreateBufferDC(rc.right, rc.bottom);
  HDC dc = GetDC(hwnd);
  BitBlt(copy.Get(), 0, 0, rc.right, rc.bottom, dc, 0, 0, SRCCOPY);
  ReleaseDC(hwnd, dc);
  return copy;
}

// How many pixels of the w x h area differ between the two.
int Differences(HDC a, HDC b, int w, int h) {
  int differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differ += GetPixel(a, x, y) != GetPixel(b, x, y) ? 1 : 0;
  return differ;
}

Size BitmapSizeOf(HDC dc) {
  BITMAP bm{};
  GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm);
  return {bm.bmWidth, bm.bmHeight};
}

class WinDpiChange : public DpiFormTest {
 protected:
  WindowHandle Parent() const { return reinterpret_cast<WindowHandle>(form->Hwnd()); }

  // What the system sends when the window has moved to a monitor of dpi:
  // the new DPI and a rectangle that keeps the client's logical size.
  void ChangeDpi(int dpi) { ChangeDpi(form->Hwnd(), {300, 200}, dpi); }
  static void ChangeDpi(HWND hwnd, Size logicalClient, int dpi) {
    RECT window{};
    RECT client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    const Size device = win32::DpiScale{dpi}.ToDevice(logicalClient);
    RECT suggested{window.left, window.top,
                   window.left + (window.right - window.left - client.right) + device.cx,
                   window.top + (window.bottom - window.top - client.bottom) + device.cy};
    SendMessageA(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  }
  // Another scale than the prefix's, and back to the prefix's.
  static std::vector<int> Round() { return {ExpectedDpi() == 192 ? 96 : 192, 144, ExpectedDpi()}; }

  win32::GdiGraphics graphics{GetModuleHandleA(nullptr)};
  win32::WinControlFactory factory{graphics};
};

// The fixture's picture must tell the sets apart: the 2x set is not the 1x
// one stretched, so a stretched picture shows in the comparisons below.
TEST_F(WinDpiChange, TheTwoTimesSetIsNotTheOneTimesSetStretched) {
  win32::MemoryDc one = BitmapSet(kOkStrip, 100);
  win32::MemoryDc two = BitmapSet(kOkStrip, 200);
  ASSERT_TRUE(one.Get() && two.Get());
  win32::MemoryDc stretched = win32::CreateBufferDC(2 * kOkState.cx, 2 * kOkState.cy);
  SetStretchBltMode(stretched.Get(), COLORONCOLOR);
  StretchBlt(stretched.Get(), 0, 0, 2 * kOkState.cx, 2 * kOkState.cy, one.Get(), 0, 0, kOkState.cx,
             kOkState.cy, SRCCOPY);
  EXPECT_GT(Differences(stretched.Get(), two.Get(), 2 * kOkState.cx, 2 * kOkState.cy), 0);
}

TEST_F(WinDpiChange, AButtonDrawsTheArtworkSetOfItsNewScaleAtOnce) {
  std::unique_ptr<iButton> button = factory.CreateiButton(Parent());
  button->AutoSize(true);
  button->BackPicture(factory.Pictures().LoadPicture("BITMAP", kOkStrip));
  button->Move(150, 150);  // at (10, 10)
  const HWND hwnd = reinterpret_cast<HWND>(button->hWnd());
  PumpUntilPostedRuns();
  for (const int dpi : Round()) {
    ChangeDpi(dpi);
    const win32::DpiScale scale{dpi};
    const Size device = scale.ToDevice(kOkState);
    // The layout keeps its logical pixels; the window and the surface take
    // the new scale's device pixels (the window's edges rounded on their
    // own, the surface's size as a whole).
    EXPECT_EQ(button->StatePictureSize(), kOkState) << dpi;
    const Rect placed = scale.ToDevice(Rect{10, 10, 10 + kOkState.cx, 10 + kOkState.cy});
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, placed.Width()) << dpi;
    EXPECT_EQ(client.bottom, placed.Height()) << dpi;
    const auto& surface = dynamic_cast<const win32::GdiCanvas&>(button->Image());
    EXPECT_EQ(surface.GetSize(), kOkState) << dpi;
    EXPECT_EQ(surface.Dpi(), dpi) << dpi;
    EXPECT_EQ(BitmapSizeOf(surface.Dc()), device) << dpi;

    // The normal state's pixels are the set's own, on the surface and on
    // the screen.
    win32::MemoryDc art = BitmapSet(kOkStrip, SetOf(dpi));
    ASSERT_TRUE(art.Get()) << dpi;
    EXPECT_EQ(Differences(surface.Dc(), art.Get(), device.cx, device.cy), 0) << dpi;
    UpdateWindow(hwnd);
    PumpUntilPostedRuns();
    win32::MemoryDc shown = ShownPixels(hwnd);
    EXPECT_EQ(Differences(shown.Get(), art.Get(), device.cx, device.cy), 0) << dpi;
  }
}

TEST_F(WinDpiChange, ATransparentButtonsShapeFollowsTheNewScaleBeforeAnyRepaint) {
  // A strip with key-colour corners, as a transparent button's picture.
  std::unique_ptr<iButton> button = factory.CreateiButton(Parent());
  button->AutoSize(true);
  button->cBackStyle(0);
  button->BackPicture(factory.Pictures().LoadPicture("BITMAP", kKeyedStrip));
  button->Move(150, 1500);
  const HWND hwnd = reinterpret_cast<HWND>(button->hWnd());
  const Size state = button->StatePictureSize();
  ASSERT_GT(state.cx, 0);
  PumpUntilPostedRuns();
  const COLORREF key = RGB(255, 0, 255);
  for (const int dpi : Round()) {
    ChangeDpi(dpi);  // and no message pumped after it
    const Size device = win32::DpiScale{dpi}.ToDevice(state);
    win32::UniqueRgn region(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(hwnd, region.Get()), ERROR) << dpi;
    RECT box{};
    GetRgnBox(region.Get(), &box);
    EXPECT_LE(box.right, device.cx) << dpi;
    EXPECT_LE(box.bottom, device.cy) << dpi;
    // Presses land exactly where the set's pixels are not the key colour.
    win32::MemoryDc art = BitmapSet(kKeyedStrip, SetOf(dpi));
    ASSERT_TRUE(art.Get()) << dpi;
    int keyed = 0;
    int wrong = 0;
    for (int y = 0; y < device.cy; ++y)
      for (int x = 0; x < device.cx; ++x) {
        const bool covered = GetPixel(art.Get(), x, y) != key;
        keyed += covered ? 0 : 1;
        wrong += (PtInRegion(region.Get(), x, y) != FALSE) != covered ? 1 : 0;
      }
    EXPECT_GT(keyed, 0) << "the picture has see-through corners at " << dpi;
    EXPECT_EQ(wrong, 0) << dpi;
  }
}

TEST_F(WinDpiChange, TheFormsBuffersFrameStripAndPictureChildTakeTheNewScale) {
  win32::WinWindowExtras extras(graphics);
  std::unique_ptr<plat::WindowSurface> surface = extras.PersistentSurface(Parent(), Rgb(1, 2, 3));
  std::unique_ptr<BForm> frame = factory.CreateBForm(Parent());
  frame->Caption("Brekmoor");
  frame->Move(0, 0, 300 * 15, 0);
  win32::WinTabStripHost strip(form->Hwnd(), graphics);
  strip.SetBounds(0, 120, 280);
  std::unique_ptr<plat::ChildWindow> logo = form->AddPicture({100, 50, 129, 79}, kLogo, Rgb(0, 0, 0), {});
  auto* child = dynamic_cast<win32::WinChild*>(logo.get());
  ASSERT_NE(child, nullptr);
  PumpUntilPostedRuns();
  for (const int dpi : Round()) {
    ChangeDpi(dpi);
    const win32::DpiScale scale{dpi};
    RECT client{};
    GetClientRect(form->Hwnd(), &client);
    EXPECT_EQ(client.right, scale.ToDevice(300)) << dpi;
    EXPECT_EQ(client.bottom, scale.ToDevice(200)) << dpi;

    const auto& canvas = dynamic_cast<const win32::GdiCanvas&>(surface->Surface());
    EXPECT_EQ(canvas.GetSize(), (Size{300, 200})) << dpi;
    EXPECT_EQ(canvas.Dpi(), dpi) << dpi;
    EXPECT_EQ(BitmapSizeOf(canvas.Dc()), scale.ToDevice(Size{300, 200})) << dpi;
    // The old pixels stay until the form draws again.
    EXPECT_EQ(GetPixel(canvas.Dc(), scale.ToDevice(150), scale.ToDevice(100)), RGB(1, 2, 3)) << dpi;

    const auto& title = dynamic_cast<const win32::GdiCanvas&>(frame->Image());
    EXPECT_EQ(title.Dpi(), dpi) << dpi;
    EXPECT_EQ(BitmapSizeOf(title.Dc()), scale.ToDevice(title.GetSize())) << dpi;
    // The caption is set in a font of the new resolution: 9 points are 12
    // pixels at 96 dots per inch.
    LOGFONTA font{};
    ASSERT_NE(GetObjectA(GetCurrentObject(title.Dc(), OBJ_FONT), sizeof font, &font), 0) << dpi;
    EXPECT_EQ(font.lfHeight, -MulDiv(12, dpi, 96)) << dpi;

    const auto* composite = dynamic_cast<const win32::GdiCanvas*>(strip.Strip().CompositeBuffer());
    ASSERT_NE(composite, nullptr) << dpi;
    EXPECT_EQ(composite->Dpi(), dpi) << dpi;
    EXPECT_EQ(composite->GetSize().cx, 280) << dpi;

    EXPECT_EQ(child->PictureSet(), SetOf(dpi)) << dpi;
    UpdateWindow(child->Hwnd());
    PumpUntilPostedRuns();
    win32::MemoryDc art = BitmapSet(kLogo, SetOf(dpi));
    ASSERT_TRUE(art.Get()) << dpi;
    win32::MemoryDc shown = ShownPixels(child->Hwnd());
    // The child's edges are rounded on their own: it may show a pixel less
    // of the picture than the picture has.
    const Rect placed = scale.ToDevice(Rect{100, 50, 129, 79});
    EXPECT_EQ(BitmapSizeOf(shown.Get()), (Size{placed.Width(), placed.Height()})) << dpi;
    EXPECT_EQ(Differences(shown.Get(), art.Get(), placed.Width(), placed.Height()), 0) << dpi;
  }
}

TEST_F(WinDpiChange, TheSplashShowsTheSetOfItsNewScaleInItsShape) {
  const std::unique_ptr<win32::WinForm> shown = ShowSplash();
  win32::WinForm& splash = *shown;
  for (const int dpi : Round()) {
    ChangeDpi(splash.Hwnd(), {356, 122}, dpi);
    const Size device = win32::DpiScale{dpi}.ToDevice(Size{356, 122});
    EXPECT_EQ(splash.PictureSet(), SetOf(dpi)) << dpi;
    RECT r{};
    GetWindowRect(splash.Hwnd(), &r);
    EXPECT_EQ(r.right - r.left, device.cx) << dpi;
    EXPECT_EQ(r.bottom - r.top, device.cy) << dpi;
    RECT box{};
    ASSERT_NE(GetWindowRgnBox(splash.Hwnd(), &box), ERROR) << dpi;
    EXPECT_GT(box.right, device.cx / 2) << "the shape of the picture at the new size, " << dpi;
    EXPECT_LE(box.right, device.cx) << dpi;
    EXPECT_LE(box.bottom, device.cy) << dpi;
    EXPECT_EQ(splash.Bounds().Width(), 356) << dpi;
  }
}

// A picture decodes each set once, when a target of its scale first asks:
// repaints at an unchanged scale decode nothing.
TEST(WinDpiPicture, DecodesEachSetOnceOnFirstNeed) {
  WinTestApp();
  std::unique_ptr<win32::GdiPicture> picture =
      win32::GdiPicture::Load(GetModuleHandleA(nullptr), "BITMAP", kOkStrip);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetSize(), (Size{225, 22}));
  EXPECT_EQ(picture->DecodedSets(), 1);  // the 1x set gives the size
  struct Step {
    int dpi;
    int decoded;  // sets decoded after drawing at dpi
  };
  const Step steps[] = {{96, 1}, {192, 2}, {192, 2}, {96, 2}, {144, 3}, {192, 3}, {144, 3}};
  for (const Step& step : steps) {
    auto target = win32::GdiCanvas::CreateBuffer(kOkState, step.dpi);
    target->Blit({0, 0, kOkState.cx, kOkState.cy}, *picture, {0, 0, kOkState.cx, kOkState.cy});
    EXPECT_EQ(picture->DecodedSets(), step.decoded) << step.dpi;
    const win32::SourcePixels pixels = picture->PixelsFor(step.dpi);
    EXPECT_EQ(pixels.dpi, 96 * SetOf(step.dpi) / 100) << step.dpi;
    EXPECT_EQ(pixels.dc, picture->PixelsFor(step.dpi).dc) << "the same pixels every time";
  }
}

}  // namespace
}  // namespace brek::test
