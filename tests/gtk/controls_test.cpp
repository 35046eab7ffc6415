// The skinned button and title frame on the Linux backend, driven with the
// real pointer (xdotool): hover, press, release and toggle faces read back
// from the screen at chosen pixels, and a title frame dragged moves its window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/ibutton_host.h"
#include "controls/bform.h"
#include "controls/ibutton.h"
#include "gtk/gtk_test_env.h"

namespace brek {
namespace {

constexpr int kMinStrip = 101;     // 72 x 18, three states
constexpr int kMinMaxStrip = 102;  // 150 x 18, two sets of three

unsigned PixelOf(const plat::Surface& image, int x, int y) {
  cairo_surface_t* s = dynamic_cast<const gtk::CairoSource&>(image).CairoSurface();
  cairo_surface_flush(s);
  const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                           y * cairo_image_surface_get_stride(s));
  return row[x] & 0xFFFFFF;
}

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::GtkTestApp();
    graphics = std::make_unique<gtk::CairoGraphics>(test::GtkTestApp());
    factory = std::make_unique<gtk::GtkControlFactory>(*graphics);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 120);
    gtk_window_move(GTK_WINDOW(window), 200, 150);
    gtk_widget_show(window);
  }
  void TearDown() override {
    button.reset();
    toggle.reset();
    frame.reset();
    gtk_widget_destroy(window);
    test::PumpFor(50);
  }

  // The screen position of a control's pixel.
  Point OnScreen(const WindowHandle control, int x, int y) {
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(reinterpret_cast<GtkWidget*>(control)), &ox, &oy);
    return {ox + x, oy + y};
  }
  // A pixel of the state pictures where the normal, hover and pressed faces
  // of the set all differ, so the screen tells which one shows.
  Point Distinct(const iButton& b, int first) {
    const Size s = b.StatePictureSize();
    const auto& p = b.StatePictures();
    for (int y = 0; y < s.cy; ++y)
      for (int x = 0; x < s.cx; ++x) {
        const unsigned a = PixelOf(*p[first], x, y), h = PixelOf(*p[first + 1], x, y),
                       d = PixelOf(*p[first + 2], x, y);
        if (a != h && h != d && a != d) return {x, y};
      }
    return {-1, -1};
  }
  bool Shows(const iButton& b, int picture, Point at) {
    const unsigned want = PixelOf(*b.StatePictures()[picture], at.x, at.y);
    unsigned seen = 0;
    Point s;
    // The position is read each time: the first allocation may still be pending.
    const bool ok = test::PumpUntil(
        [&] {
          s = OnScreen(b.hWnd(), at.x, at.y);
          seen = test::ScreenPixel(s.x, s.y);
          return seen == want;
        },
        3000);
    if (!ok)
      ADD_FAILURE() << "picture " << picture << " at " << s.x << "," << s.y << ": screen " << std::hex << seen
                    << ", picture " << want;
    return ok;
  }
  void Mouse(const std::string& args) { ASSERT_EQ(test::RunX("xdotool " + args), 0); }
  void MouseTo(Point p) { Mouse("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y)); }

  std::unique_ptr<gtk::CairoGraphics> graphics;
  std::unique_ptr<gtk::GtkControlFactory> factory;
  GtkWidget* window = nullptr;
  std::unique_ptr<iButton> button;
  std::unique_ptr<iButton> toggle;
  std::unique_ptr<BForm> frame;
};

TEST_F(ControlsTest, StripButtonShowsHoverPressedAndClicksOnRelease) {
  MouseTo({5, 5});
  button = factory->CreateiButton(reinterpret_cast<WindowHandle>(window));
  int clicks = 0, outs = 0;
  button->events.Click = [&] { ++clicks; };
  button->events.MouseOut = [&] { ++outs; };
  button->AutoSize(true);
  button->BackPicture(factory->Pictures().LoadPicture("BITMAP", kMinStrip));
  button->Move(300, 300, 0, 0);
  ASSERT_TRUE(button->PicturesReady());
  EXPECT_EQ(button->SizeTwips(), (Size{360, 270}));
  const Point at = Distinct(*button, 0);
  ASSERT_GE(at.x, 0) << "the strip's three faces differ somewhere";
  ASSERT_TRUE(Shows(*button, 0, at));
  EXPECT_TRUE(test::PumpUntil([&] { return outs == 1; })) << "the start-up MouseOut";

  MouseTo(OnScreen(button->hWnd(), 12, 9));
  EXPECT_TRUE(Shows(*button, 1, at)) << "hover";
  Mouse("mousedown 1");
  EXPECT_TRUE(Shows(*button, 2, at)) << "pressed";
  MouseTo(OnScreen(button->hWnd(), 60, 9));  // dragged off
  EXPECT_TRUE(Shows(*button, 0, at)) << "normal while outside";
  MouseTo(OnScreen(button->hWnd(), 12, 9));
  EXPECT_TRUE(Shows(*button, 2, at)) << "pressed again";
  Mouse("mouseup 1");
  EXPECT_TRUE(Shows(*button, 1, at)) << "hover after the release";
  EXPECT_TRUE(test::PumpUntil([&] { return clicks == 1; }));

  MouseTo({5, 5});
  EXPECT_TRUE(Shows(*button, 0, at)) << "normal after leaving";
  EXPECT_TRUE(test::PumpUntil([&] { return outs == 2; }));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, ToggleFlipsValueAndShowsTheOnFace) {
  MouseTo({5, 5});
  toggle = factory->CreateiButton(reinterpret_cast<WindowHandle>(window));
  bool valueSeenInClick = false;
  toggle->events.Click = [&] { valueSeenInClick = toggle->Value(); };
  toggle->Style(1);
  toggle->AutoSize(true);
  toggle->BackPicture(factory->Pictures().LoadPicture("BITMAP", kMinMaxStrip));
  toggle->Move(1500, 300, 0, 0);
  EXPECT_EQ(toggle->SizeTwips(), (Size{375, 270}));
  const Point at = Distinct(*toggle, 3);
  ASSERT_GE(at.x, 0);
  ASSERT_TRUE(Shows(*toggle, 0, at));

  MouseTo(OnScreen(toggle->hWnd(), 12, 9));
  Mouse("click 1");
  ASSERT_TRUE(test::PumpUntil([&] { return toggle->Value(); }));
  EXPECT_TRUE(valueSeenInClick) << "Value is toggled before Click";
  EXPECT_TRUE(Shows(*toggle, 4, at)) << "hover face of the on set";
  MouseTo({5, 5});
  EXPECT_TRUE(Shows(*toggle, 3, at)) << "normal face of the on set";
}

TEST_F(ControlsTest, RightClickGivesNoClickAndNoPressedFace) {
  MouseTo({5, 5});
  button = factory->CreateiButton(reinterpret_cast<WindowHandle>(window));
  int clicks = 0, ups = 0;
  button->events.Click = [&] { ++clicks; };
  button->events.MouseUp = [&](std::int16_t& b, std::int16_t&, float&, float&) { ups += b == 2; };
  button->AutoSize(true);
  button->BackPicture(factory->Pictures().LoadPicture("BITMAP", kMinStrip));
  button->Move(300, 300, 0, 0);
  const Point at = Distinct(*button, 0);
  ASSERT_TRUE(Shows(*button, 0, at));
  MouseTo(OnScreen(button->hWnd(), 12, 9));
  ASSERT_TRUE(Shows(*button, 1, at));
  Mouse("click 3");
  ASSERT_TRUE(test::PumpUntil([&] { return ups == 1; }));
  EXPECT_TRUE(Shows(*button, 1, at));
  EXPECT_EQ(clicks, 0);
}

TEST_F(ControlsTest, DoubleClickTakesThePlaceOfTheSecondPress) {
  MouseTo({5, 5});
  button = factory->CreateiButton(reinterpret_cast<WindowHandle>(window));
  std::vector<std::string> seen;
  button->events.Click = [&] { seen.push_back("Click"); };
  button->events.DBClick = [&] { seen.push_back("DBClick"); };
  button->events.MouseDown = [&](std::int16_t&, std::int16_t&, float&, float&) {
    seen.push_back("MouseDown");
  };
  button->events.MouseUp = [&](std::int16_t&, std::int16_t&, float&, float&) { seen.push_back("MouseUp"); };
  button->AutoSize(true);
  button->BackPicture(factory->Pictures().LoadPicture("BITMAP", kMinStrip));
  const Point at = Distinct(*button, 0);
  ASSERT_TRUE(Shows(*button, 0, at));
  MouseTo(OnScreen(button->hWnd(), 12, 9));
  ASSERT_TRUE(Shows(*button, 1, at));
  Mouse("click --repeat 2 --delay 80 1");
  ASSERT_TRUE(test::PumpUntil([&] { return seen.size() >= 5; }));
  test::PumpFor(100);
  EXPECT_EQ(seen, (std::vector<std::string>{"MouseDown", "MouseUp", "Click", "DBClick", "MouseUp"}));
}

TEST_F(ControlsTest, DraggingTheTitleFrameMovesItsWindowThenRaisesMouseDown) {
  frame = factory->CreateBForm(reinterpret_cast<WindowHandle>(window));
  frame->frmHwnd(reinterpret_cast<WindowHandle>(window));
  frame->Caption("笔刻摩尔");
  frame->Move(0, 0, 4500, 0);
  EXPECT_EQ(frame->SizeTwips(), (Size{4500, 500}));
  int downs = 0;
  frame->events.MouseDown = [&](std::int16_t&, std::int16_t&, float&, float&) { ++downs; };
  ASSERT_TRUE(
      test::PumpUntil([&] { return gtk_widget_get_mapped(reinterpret_cast<GtkWidget*>(frame->hWnd())); }));
  test::PumpFor(100);
  int x0 = 0, y0 = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &x0, &y0);

  // The title band's colour shows at the top, from the frame bitmap.
  const Point band = OnScreen(frame->hWnd(), 150, 20);
  EXPECT_EQ(test::ScreenPixel(band.x, band.y), PixelOf(*frame->PP(), 20 + 150 % 20, 20));

  MouseTo(band);
  Mouse("mousedown 1");
  test::PumpFor(150);
  for (int step = 1; step <= 5; ++step) {
    MouseTo({band.x + step * 20, band.y + step * 10});
    test::PumpFor(40);
  }
  EXPECT_EQ(downs, 0) << "not while the button is held";
  Mouse("mouseup 1");
  ASSERT_TRUE(test::PumpUntil([&] { return downs == 1; }));
  int x1 = 0, y1 = 0;
  ASSERT_TRUE(test::PumpUntil([&] {
    gdk_window_get_origin(gtk_widget_get_window(window), &x1, &y1);
    return x1 == x0 + 100 && y1 == y0 + 50;
  })) << "moved to "
      << x1 << "," << y1 << " from " << x0 << "," << y0;

  // A right press moves nothing and is reported at once.
  MouseTo(OnScreen(frame->hWnd(), 150, 20));
  Mouse("mousedown 3");
  EXPECT_TRUE(test::PumpUntil([&] { return downs == 2; }));
  Mouse("mouseup 3");
  test::PumpFor(100);
  int x2 = 0, y2 = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &x2, &y2);
  EXPECT_EQ(x2, x1);
  EXPECT_EQ(y2, y1);
}

}  // namespace
}  // namespace brek

namespace brek {
namespace {

// "宋体" is not installed here: its text, Latin letters included, comes out
// in the installed CJK face rather than the desktop's Latin default.
TEST(ControlsFont, MissingChineseFaceFallsBackToAnInstalledCjkFace) {
  test::GtkTestApp();
  auto canvas = gtk::CairoCanvas::CreateBuffer({10, 10});
  const plat::FontSpec simsun{"宋体", 9, 700};
  const plat::FontSpec wqy{"WenQuanYi Zen Hei", 9, 700};
  const plat::FontSpec latin{"DejaVu Sans", 9, 700};
  const std::string text = "Brekmoor 1.0 笔刻摩尔";
  EXPECT_EQ(canvas->TextExtent(text, simsun), canvas->TextExtent(text, wqy));
  EXPECT_NE(canvas->TextExtent(text, latin), canvas->TextExtent(text, wqy)) << "the faces tell apart";
}

}  // namespace
}  // namespace brek

namespace brek {
namespace {

// Icons are PNG pictures with alpha: a copy blends them over the button.
TEST(ControlsIcon, PngIconKeepsItsAlphaWhenCopied) {
  gtk::CairoGraphics graphics(test::GtkTestApp());
  const std::unique_ptr<plat::Image> icon = graphics.LoadPngResource(204);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetSize(), (Size{13, 22}));
  cairo_surface_t* s = dynamic_cast<const gtk::CairoSource&>(*icon).CairoSurface();
  cairo_surface_flush(s);
  // One fully transparent and one opaque pixel of the icon.
  Point clear{-1, -1}, solid{-1, -1};
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 13; ++x) {
      const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(
          cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
      if ((p >> 24) == 0 && clear.x < 0) clear = {x, y};
      if ((p >> 24) == 0xFF && solid.x < 0) solid = {x, y};
    }
  ASSERT_GE(clear.x, 0);
  ASSERT_GE(solid.x, 0);
  auto target = graphics.CreateBuffer({13, 22});
  target->FillRect({0, 0, 13, 22}, Rgb(255, 0, 0));
  target->Blit({0, 0, 13, 22}, *icon, {0, 0, 13, 22});
  EXPECT_EQ(PixelOf(*target, clear.x, clear.y), 0xFF0000u) << "the button shows through";
  EXPECT_EQ(PixelOf(*target, solid.x, solid.y), PixelOf(*icon, solid.x, solid.y) & 0xFFFFFF);
}

}  // namespace
}  // namespace brek
