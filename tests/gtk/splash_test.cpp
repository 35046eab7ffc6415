// The splash as a player sees it: a picture-shaped window at the centre of
// the screen whose transparent pixels show, and pass presses to, what lies
// below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/public_data.h"
#include "backend/gtk/gtk_form.h"
#include "backend/gtk/image_decode.h"
#include "gtk/gtk_test_env.h"

namespace brek {
namespace {

constexpr unsigned kBelowColour = 0x20C040;

struct Below {
  GtkWidget* window = nullptr;
  int presses = 0;
  std::vector<Point> at;  // where on the screen each press was
};

gboolean DrawBelow(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 0x20 / 255.0, 0xC0 / 255.0, 0x40 / 255.0);
  cairo_paint(cr);
  return TRUE;
}

gboolean PressBelow(GtkWidget*, GdkEventButton* event, gpointer data) {
  ++static_cast<Below*>(data)->presses;
  static_cast<Below*>(data)->at.push_back({static_cast<int>(event->x_root), static_cast<int>(event->y_root)});
  return TRUE;
}

class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::GtkTestApp();
    below.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(below.window), FALSE);
    gtk_widget_set_app_paintable(below.window, TRUE);
    gtk_widget_add_events(below.window, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(below.window, "draw", G_CALLBACK(DrawBelow), nullptr);
    g_signal_connect(below.window, "button-press-event", G_CALLBACK(PressBelow), &below);
    GdkRectangle screen;
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
    // A window under the centre of the screen (not screen-sized, which a
    // window manager may keep on top as if full-screen).
    gtk_window_move(GTK_WINDOW(below.window), screen.width / 2 - 300, screen.height / 2 - 200);
    gtk_window_set_default_size(GTK_WINDOW(below.window), 600, 400);
    gtk_widget_show(below.window);
    ASSERT_TRUE(test::PumpUntil(
        [&] { return test::ScreenPixel(screen.width / 2, screen.height / 2) == kBelowColour; }));
    screenSize = {screen.width, screen.height};

    plat::FormOptions options;
    options.clientSize = {356, 122};
    options.pictureOnly = true;  // as the splash is made
    splash = test::GtkTestApp().CreateForm(options, nullptr);
    splash->SetCaption(GameTitle);
    splash->ShowLayeredPng(kSplashPng);
    splash->CenterOnScreen();
    splash->Show();
    // Wait until the picture is on the screen at its place.
    ASSERT_TRUE(test::PumpUntil([&] {
      const Rect b = splash->Bounds();
      return b.Width() == 356 && test::ScreenPixel(b.left + 178, b.top + 61) != kBelowColour;
    }));
    // And at rest: the window manager has done all it does about the two
    // windows (it takes the requests about them in the order they were made).
    ASSERT_TRUE(test::PumpUntilWindowManagerCaughtUp(below.window));
  }
  void TearDown() override {
    splash.reset();
    gtk_widget_destroy(below.window);
    test::PumpUntilSettled();
  }

  Below below;
  Size screenSize;
  std::unique_ptr<plat::Form> splash;
};

TEST_F(SplashTest, IsThePicturesSizeAtTheCentreOfTheScreen) {
  const Rect b = splash->Bounds();
  EXPECT_EQ(b.Width(), 356);
  EXPECT_EQ(b.Height(), 122);
  EXPECT_EQ(b.left, (screenSize.cx - 356) / 2);
  EXPECT_EQ(b.top, (screenSize.cy - 122) / 2);
  // The screen agrees: the picture's middle is on it, the pixel just
  // outside its corner is what lies below.
  EXPECT_NE(test::ScreenPixel(b.left + 178, b.top + 61), kBelowColour);
  EXPECT_EQ(test::ScreenPixel(b.right, b.bottom), kBelowColour);
}

TEST_F(SplashTest, TransparentPixelsShowWhatLiesBelow) {
  const Rect b = splash->Bounds();
  // The picture's corner pixel is fully transparent; its centre is opaque.
  EXPECT_EQ(test::ScreenPixel(b.left, b.top), kBelowColour);
  EXPECT_EQ(test::ScreenPixel(b.right - 1, b.bottom - 1), kBelowColour);
  EXPECT_NE(test::ScreenPixel(b.left + 178, b.top + 61), kBelowColour);
  EXPECT_NE(test::ScreenPixel(b.left + 20, b.top + 60), kBelowColour);
}

TEST_F(SplashTest, PressesOnTransparentPixelsReachTheWindowBelow) {
  const Rect b = splash->Bounds();
  char command[160];
  std::snprintf(command, sizeof command, "xdotool mousemove %d %d click 1", b.left + 178, b.top + 61);
  ASSERT_EQ(test::RunX(command), 0);
  // A press on a transparent pixel after it: once that one has arrived below,
  // so would the first have.
  std::snprintf(command, sizeof command, "xdotool mousemove %d %d click 1", b.left, b.top);
  ASSERT_EQ(test::RunX(command), 0);
  const Point corner{b.left, b.top};
  EXPECT_TRUE(test::PumpUntil(
      [&] { return std::find(below.at.begin(), below.at.end(), corner) != below.at.end(); }, 3000));
  EXPECT_EQ(below.presses, 1) << "the opaque picture takes the press";
}

}  // namespace
}  // namespace brek

namespace brek {
namespace {

// A window shown later (the login's background) decodes its picture when
// the loop is next idle; its size is the picture's from the start, since
// its position may be set from it before the loop runs.
TEST(LayeredPicture, TheWindowHasThePicturesSizeBeforeItsPixelsAreDecoded) {
  test::GtkTestApp();
  plat::FormOptions options;
  options.clientSize = {50, 40};
  auto form = test::GtkTestApp().CreateForm(options, nullptr);
  form->ShowLayeredPng(kLoginBackgroundPng);
  EXPECT_EQ(form->Bounds().Width(), 1191);
  EXPECT_EQ(form->Bounds().Height(), 700);
  form->ReleaseLayeredPng();
}

// A picture set again before the first was decoded (a change of scale
// before the loop ran) replaces it: released, the window keeps no handler
// of either, so nothing draws or decodes a picture that is gone.
TEST(LayeredPicture, APictureSetTwiceBeforeItsDecodeIsReleasedWhole) {
  plat::FormOptions options;
  options.clientSize = {50, 40};
  auto form = test::GtkTestApp().CreateForm(options, nullptr);
  auto* window = reinterpret_cast<GtkWidget*>(form->Handle());
  const auto pending = [window](const char* signal) {
    return g_signal_has_handler_pending(window, g_signal_lookup(signal, GTK_TYPE_WIDGET), 0, FALSE) != FALSE;
  };
  form->ShowLayeredPng(kLoginBackgroundPng);
  form->ShowLayeredPng(kSplashPng);
  EXPECT_EQ(form->Bounds().Width(), 356);
  EXPECT_TRUE(pending("draw"));
  form->ReleaseLayeredPng();
  EXPECT_FALSE(pending("draw"));
  EXPECT_FALSE(pending("composited-changed"));
  form->Show();
  EXPECT_TRUE(test::PumpUntilFrameDone(window)) << "shown and drawn without the picture";
}

TEST(LayeredPicture, APngHeaderGivesItsSizeAndAnythingElseNothing) {
  const auto splash = test::GtkTestApp().FindResource("PNG", kSplashPng);
  ASSERT_TRUE(splash);
  ASSERT_EQ(gtk::PngPixelSize(*splash), (Size{356, 122}));
  const std::vector<std::byte> header(splash->begin(), splash->begin() + 24);
  struct Case {
    const char* what;
    std::size_t at;  // the byte changed (or the length cut to)
    int value;       // -1: cut there
  };
  for (const Case& c :
       {Case{"cut in the height", 23, -1}, Case{"no signature", 1, 'Q'}, Case{"another first chunk", 12, 'P'},
        Case{"zero width", 19, 0}, Case{"a side beyond any picture", 16, 0x7f}}) {
    std::vector<std::byte> bytes = header;
    if (c.value < 0) {
      bytes.resize(c.at);
    } else {
      if (c.at == 19) std::fill(bytes.begin() + 16, bytes.begin() + 20, std::byte{0});
      bytes[c.at] = std::byte(c.value);
    }
    EXPECT_FALSE(gtk::PngPixelSize(bytes)) << c.what;
  }
  EXPECT_EQ(gtk::PngPixelSize(header), (Size{356, 122})) << "the header alone is enough";
}

TEST(LayeredPicture, AMissingPictureLeavesAnEmptyWindowWithoutCrashing) {
  test::GtkTestApp();
  for (const bool pictureOnly : {false, true}) {
    plat::FormOptions options;
    options.clientSize = {50, 40};
    options.pictureOnly = pictureOnly;
    auto form = test::GtkTestApp().CreateForm(options, nullptr);
    testing::internal::CaptureStderr();
    form->ShowLayeredPng(999);
    form->Show();
    // Drawn once: a draw that wanted the picture has had its chance to say so.
    // The picture-only window is a bare window of its own, painted on the
    // server's expose events.
    if (auto* widget = reinterpret_cast<GtkWidget*>(form->Handle())) {
      EXPECT_TRUE(test::PumpUntilFrameDone(widget));
    } else {
      EXPECT_TRUE(test::PumpUntil([&] { return form->IsVisible(); }));
      EXPECT_TRUE(test::PumpUntilXHandled());
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "PublicData.LoadPngResource: resource PNG/999 is missing\n") << pictureOnly;
    EXPECT_TRUE(form->IsVisible()) << pictureOnly;
    form->ReleaseLayeredPng();
  }
}

TEST(ChildPicture, AMissingBitmapLogsOneLine) {
  test::GtkTestApp();
  plat::FormOptions options;
  options.clientSize = {50, 40};
  auto form = test::GtkTestApp().CreateForm(options, nullptr);
  testing::internal::CaptureStderr();
  auto picture = form->AddPicture({0, 0, 20, 20}, 999, Rgb(255, 255, 255), {});
  form->Show();
  EXPECT_TRUE(test::PumpUntilFrameDone(reinterpret_cast<GtkWidget*>(form->Handle())));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Form.AddPicture: resource BITMAP/999 is missing\n");
}

}  // namespace
}  // namespace brek
