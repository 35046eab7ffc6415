#pragma once
// The skinned button and title frame on a backend for real, driven with the
// real pointer: hover, press, release and toggle faces read back at chosen
// pixels, keys, a title frame dragged moves its window; the caption face and
// the icons' alpha. Shared by the Linux (GTK, Xvfb) and Windows (Wine) test
// programs; the including file defines MakeControlsHarness and may add its
// platform's own cases.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/bform.h"
#include "controls/ibutton.h"
#include "platform/canvas.h"

namespace brek::test {

// One backend's plain 300 x 120 window at (200, 150) for the controls, the
// pointer parked at (5, 5). Pixels are 0xRRGGBB; points on the screen.
class ControlsHarness {
 public:
  enum MouseButton { kLeft, kRight };
  enum Key { kEnter = 13, kSpace = 32 };

  virtual ~ControlsHarness() = default;
  virtual std::unique_ptr<iButton> CreateButton() = 0;
  virtual std::unique_ptr<BForm> CreateFrame() = 0;
  virtual PictureLoader& Pictures() = 0;
  virtual plat::Graphics& Graphics() = 0;
  virtual WindowHandle Host() = 0;
  virtual unsigned PixelOf(const plat::Surface& surface, int x, int y) = 0;
  // What the control's window shows at one of its pixels now.
  virtual unsigned ShownPixel(WindowHandle control, int x, int y) = 0;
  virtual Point OnScreen(WindowHandle control, int x, int y) = 0;
  virtual Size PixelSize(WindowHandle control) = 0;
  virtual Point HostOrigin() = 0;
  // An installed face whose letters measure unlike the CJK face's: the
  // desktop's Latin default where the system offers one for this text.
  virtual std::string OtherFace() = 0;

  virtual void MoveTo(Point screen) = 0;
  virtual void Press(MouseButton button) = 0;
  virtual void Release(MouseButton button) = 0;
  virtual void Click(MouseButton button) = 0;
  virtual void DoubleClick() = 0;
  // A key as the system delivers it to the control with the focus.
  virtual void SendKey(WindowHandle control, Key key, bool down) = 0;
  // Presses the left button at `start`, moves the pointer `steps` times by
  // `step`, releases it, and returns what `count` said while it was held.
  virtual int Drag(Point start, Point step, int steps, const std::function<int()>& count) = 0;
  // Lets everything the input and requests so far set off happen, the
  // window manager's part included, and the windows be drawn since: what has
  // not happened by then is not coming.
  virtual void CatchUp() = 0;
  virtual bool PumpUntil(const std::function<bool()>& done, int ms = 5000) = 0;
};

std::unique_ptr<ControlsHarness> MakeControlsHarness();

constexpr int kMinStrip = 101;     // 72 x 18, three states
constexpr int kMinMaxStrip = 102;  // 150 x 18, two sets of three

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { h = MakeControlsHarness(); }
  void TearDown() override {
    button.reset();
    frame.reset();
    h.reset();
  }

  // A pixel of the state pictures where the normal, hover and pressed faces
  // of the set from `first` on all differ, so the screen tells which one shows.
  Point Distinct(const iButton& b, int first) {
    const Size s = b.StatePictureSize();
    const auto& p = b.StatePictures();
    for (int y = 0; y < s.cy; ++y)
      for (int x = 0; x < s.cx; ++x) {
        const unsigned a = h->PixelOf(*p[first], x, y), o = h->PixelOf(*p[first + 1], x, y),
                       d = h->PixelOf(*p[first + 2], x, y);
        if (a != o && o != d && a != d) return {x, y};
      }
    return {-1, -1};
  }
  bool Shows(const iButton& b, int picture, Point at) {
    const unsigned want = h->PixelOf(*b.StatePictures()[picture], at.x, at.y);
    unsigned seen = 0;
    const bool ok = h->PumpUntil(
        [&] {
          seen = h->ShownPixel(b.hWnd(), at.x, at.y);
          return seen == want;
        },
        3000);
    if (!ok)
      ADD_FAILURE() << "picture " << picture << " at " << at.x << "," << at.y << ": shown " << std::hex
                    << seen << ", picture " << want;
    return ok;
  }
  iButton& MakeButton(int bitmap, int style = 0) {
    button = h->CreateButton();
    button->Style(style);
    button->AutoSize(true);
    button->BackPicture(h->Pictures().LoadPicture("BITMAP", bitmap));
    return *button;
  }

  std::unique_ptr<ControlsHarness> h;
  std::unique_ptr<iButton> button;
  std::unique_ptr<BForm> frame;
};

TEST_F(ControlsTest, StripButtonShowsHoverPressedAndClicksOnRelease) {
  button = h->CreateButton();
  int clicks = 0, outs = 0;
  button->events.Click = [&] { ++clicks; };
  button->events.MouseOut = [&] { ++outs; };
  button->AutoSize(true);
  button->BackPicture(h->Pictures().LoadPicture("BITMAP", kMinStrip));
  button->Move(300, 300, 0, 0);
  ASSERT_TRUE(button->PicturesReady());
  EXPECT_EQ(button->SizeTwips(), (Size{360, 270}));
  EXPECT_TRUE(h->PumpUntil(
      [&] {
        return h->PixelSize(button->hWnd()) == Size{24, 18};
      },
      2000))
      << "the window is " << h->PixelSize(button->hWnd()).cx << " x " << h->PixelSize(button->hWnd()).cy;
  const Point at = Distinct(*button, 0);
  ASSERT_GE(at.x, 0) << "the strip's three faces differ somewhere";
  ASSERT_TRUE(Shows(*button, 0, at));
  EXPECT_TRUE(h->PumpUntil([&] { return outs == 1; })) << "the start-up MouseOut";

  h->MoveTo(h->OnScreen(button->hWnd(), 12, 9));
  EXPECT_TRUE(Shows(*button, 1, at)) << "hover";
  h->Press(ControlsHarness::kLeft);
  EXPECT_TRUE(Shows(*button, 2, at)) << "pressed";
  h->MoveTo(h->OnScreen(button->hWnd(), 60, 9));  // dragged off
  EXPECT_TRUE(Shows(*button, 0, at)) << "normal while outside";
  h->MoveTo(h->OnScreen(button->hWnd(), 12, 9));
  EXPECT_TRUE(Shows(*button, 2, at)) << "pressed again";
  h->Release(ControlsHarness::kLeft);
  EXPECT_TRUE(Shows(*button, 1, at)) << "hover after the release";
  EXPECT_TRUE(h->PumpUntil([&] { return clicks == 1; }));

  h->MoveTo({5, 5});
  EXPECT_TRUE(Shows(*button, 0, at)) << "normal after leaving";
  EXPECT_TRUE(h->PumpUntil([&] { return outs == 2; }));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, ToggleFlipsValueBeforeClickAndShowsTheOnFace) {
  iButton& toggle = MakeButton(kMinMaxStrip, 1);
  bool valueSeenInClick = false;
  toggle.events.Click = [&] { valueSeenInClick = toggle.Value(); };
  toggle.Move(1500, 300, 0, 0);
  EXPECT_EQ(toggle.SizeTwips(), (Size{375, 270}));
  const Point at = Distinct(toggle, 3);
  ASSERT_GE(at.x, 0);
  ASSERT_TRUE(Shows(toggle, 0, at));

  h->MoveTo(h->OnScreen(toggle.hWnd(), 12, 9));
  ASSERT_TRUE(Shows(toggle, 1, at));
  h->Click(ControlsHarness::kLeft);
  ASSERT_TRUE(h->PumpUntil([&] { return toggle.Value(); }));
  EXPECT_TRUE(valueSeenInClick) << "Value is toggled before Click";
  EXPECT_TRUE(Shows(toggle, 4, at)) << "hover face of the on set";
  h->MoveTo({5, 5});
  EXPECT_TRUE(Shows(toggle, 3, at)) << "normal face of the on set";
}

TEST_F(ControlsTest, RightClickGivesNoClickAndNoPressedFace) {
  iButton& b = MakeButton(kMinStrip);
  int clicks = 0, ups = 0;
  b.events.Click = [&] { ++clicks; };
  b.events.MouseUp = [&](std::int16_t& which, std::int16_t&, float&, float&) { ups += which == 2; };
  b.Move(300, 300, 0, 0);
  const Point at = Distinct(b, 0);
  ASSERT_TRUE(Shows(b, 0, at));
  h->MoveTo(h->OnScreen(b.hWnd(), 12, 9));
  ASSERT_TRUE(Shows(b, 1, at));
  h->Click(ControlsHarness::kRight);
  ASSERT_TRUE(h->PumpUntil([&] { return ups == 1; }));
  EXPECT_TRUE(Shows(b, 1, at));
  EXPECT_EQ(clicks, 0);
}

TEST_F(ControlsTest, DoubleClickTakesThePlaceOfTheSecondPress) {
  iButton& b = MakeButton(kMinStrip);
  std::vector<std::string> seen;
  b.events.Click = [&] { seen.push_back("Click"); };
  b.events.DBClick = [&] { seen.push_back("DBClick"); };
  b.events.MouseDown = [&](std::int16_t&, std::int16_t&, float&, float&) { seen.push_back("MouseDown"); };
  b.events.MouseUp = [&](std::int16_t&, std::int16_t&, float&, float&) { seen.push_back("MouseUp"); };
  const Point at = Distinct(b, 0);
  ASSERT_TRUE(Shows(b, 0, at));
  h->MoveTo(h->OnScreen(b.hWnd(), 12, 9));
  ASSERT_TRUE(Shows(b, 1, at));
  h->DoubleClick();
  ASSERT_TRUE(h->PumpUntil([&] { return seen.size() >= 5; }));
  h->CatchUp();
  EXPECT_EQ(seen, (std::vector<std::string>{"MouseDown", "MouseUp", "Click", "DBClick", "MouseUp"}));
}

TEST_F(ControlsTest, KeyboardSpaceClicksOnReleaseAndEnterOnPress) {
  iButton& b = MakeButton(kMinStrip);
  int clicks = 0;
  b.events.Click = [&] { ++clicks; };
  h->SendKey(b.hWnd(), ControlsHarness::kSpace, true);
  EXPECT_EQ(b.DrawnState(), iButton::kPressed);
  EXPECT_EQ(clicks, 0);
  h->SendKey(b.hWnd(), ControlsHarness::kSpace, false);
  EXPECT_EQ(clicks, 1);
  h->SendKey(b.hWnd(), ControlsHarness::kEnter, true);
  EXPECT_EQ(clicks, 2) << "Enter clicks on key down";
}

// A key handler may unload the button it runs on: the key ends there, and
// nothing of the gone button (its click, its key press) is reached.
TEST_F(ControlsTest, AKeyDownHandlerThatUnloadsItsButtonEndsTheKeyThere) {
  iButton& b = MakeButton(kMinStrip);
  const WindowHandle control = b.hWnd();
  int clicks = 0, presses = 0;
  b.events.Click = [&] { ++clicks; };
  b.events.KeyPress = [&](std::int16_t&) { ++presses; };
  b.events.KeyDown = [&](std::int16_t&, std::int16_t&) { button.reset(); };
  h->SendKey(control, ControlsHarness::kEnter, true);
  EXPECT_FALSE(button);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(presses, 0);
}

TEST_F(ControlsTest, DraggingTheTitleFrameMovesItsWindowThenRaisesMouseDown) {
  frame = h->CreateFrame();
  frame->frmHwnd(h->Host());
  frame->Caption("笔刻摩尔");
  frame->Move(0, 0, 4500, 0);
  EXPECT_EQ(frame->SizeTwips(), (Size{4500, 500}));
  int downs = 0;
  frame->events.MouseDown = [&](std::int16_t&, std::int16_t&, float&, float&) { ++downs; };
  h->CatchUp();

  // The title band shows the frame bitmap's middle tile.
  const unsigned tile = h->PixelOf(*frame->PP(), 20 + 150 % 20, 20);
  EXPECT_TRUE(h->PumpUntil([&] { return h->ShownPixel(frame->hWnd(), 150, 20) == tile; }, 3000));

  const Point before = h->HostOrigin();
  const int downsWhileHeld = h->Drag(h->OnScreen(frame->hWnd(), 150, 20), {20, 10}, 5, [&] { return downs; });
  EXPECT_EQ(downsWhileHeld, 0) << "MouseDown waits for the end of the drag";
  ASSERT_TRUE(h->PumpUntil([&] { return downs == 1; }));
  Point after{};
  EXPECT_TRUE(h->PumpUntil([&] {
    after = h->HostOrigin();
    return after.x == before.x + 100 && after.y == before.y + 50;
  })) << "moved to "
      << after.x << "," << after.y << " from " << before.x << "," << before.y;

  // A right press moves nothing and is reported at once.
  h->MoveTo(h->OnScreen(frame->hWnd(), 150, 20));
  h->Press(ControlsHarness::kRight);
  EXPECT_TRUE(h->PumpUntil([&] { return downs == 2; }));
  h->Release(ControlsHarness::kRight);
  h->CatchUp();
  EXPECT_EQ(h->HostOrigin(), after);
}

// "宋体" is not installed here: its text, Latin letters included, comes out
// in the installed CJK face rather than the desktop's Latin default.
TEST_F(ControlsTest, MissingChineseCaptionFaceFallsBackToAnInstalledCjkFace) {
  auto canvas = h->Graphics().CreateBuffer({10, 10});
  const plat::FontSpec caption = BForm::CaptionFont();
  ASSERT_EQ(caption.face, "宋体");
  plat::FontSpec wqy = caption;
  wqy.face = "WenQuanYi Zen Hei";
  plat::FontSpec latin = caption;
  latin.face = h->OtherFace();
  const std::string text = "Brekmoor 1.0 笔刻摩尔";
  EXPECT_GT(canvas->TextExtent("笔刻摩尔", caption).cx, 0);
  EXPECT_EQ(canvas->TextExtent(text, caption), canvas->TextExtent(text, wqy));
  EXPECT_NE(canvas->TextExtent(text, latin), canvas->TextExtent(text, wqy)) << "the faces tell apart";
}

// Icons are PNG pictures with alpha: a copy blends them over the button.
TEST_F(ControlsTest, PngIconKeepsItsAlphaWhenCopied) {
  const std::unique_ptr<plat::Image> icon = h->Graphics().LoadPngResource(204);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetSize(), (Size{13, 22}));
  // The icon over red and over blue: a see-through pixel shows each
  // background, an opaque one the icon's own colour on both.
  auto onRed = h->Graphics().CreateBuffer({13, 22});
  auto onBlue = h->Graphics().CreateBuffer({13, 22});
  onRed->FillRect({0, 0, 13, 22}, Rgb(255, 0, 0));
  onBlue->FillRect({0, 0, 13, 22}, Rgb(0, 0, 255));
  onRed->Blit({0, 0, 13, 22}, *icon, {0, 0, 13, 22});
  onBlue->Blit({0, 0, 13, 22}, *icon, {0, 0, 13, 22});
  int clear = 0, solid = 0;
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 13; ++x) {
      const unsigned r = h->PixelOf(*onRed, x, y), b = h->PixelOf(*onBlue, x, y);
      if (r == 0xFF0000u && b == 0x0000FFu) ++clear;
      if (r == b) {
        ++solid;
        EXPECT_EQ(r, h->PixelOf(*icon, x, y)) << "opaque pixel " << x << "," << y << " keeps its colour";
      }
    }
  EXPECT_GT(clear, 0) << "transparent pixels show the button";
  EXPECT_GT(solid, 0) << "opaque pixels show the icon";
}

}  // namespace brek::test
