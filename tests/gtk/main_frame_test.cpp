// The borderless frame on Linux as a player meets it: sizing arrows near the
// edges, a rubber-band outline that the window follows on release, the
// smallest size, maximising to the work area (following a panel that comes,
// grows or moves) and the system close command.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/gtk/window_extras.h"
#include "backend/gtk/window_frame.h"
#include "gtk/gtk_test_env.h"
#include "mainwindow/set_style.h"

namespace brek {
namespace {

// Drives a borderless window on an X display with xdotool and checks where it ends up and what it
// reports. The Recorder listens to both the style object and the form, so a test can tell by which
// route a request came. The fixture shows the form at a known rectangle and attaches the style to
// it; the pointer positions in the tests are worked out from that rectangle. Pointer moves are
// followed by CatchUp, because the X server, the window manager and this process work at their own
// pace. The region test at the end needs no window.
class Recorder : public cSetStyleEvents, public plat::FormEvents {
 public:
  std::vector<int> sizes;
  int closeClicks = 0;
  int queryCloses = 0;
  int settingChanges = 0;
  bool closeFails = false;
  void CloseClick() override {
    // Counted before the throw, so a test can wait for the click even when the command is set to
    // fail.
    ++closeClicks;
    if (closeFails) throw std::runtime_error("close command failed");
  }
  void SettingChange() override { ++settingChanges; }
  // Every report is kept, repeats included; the zone test collapses them itself.
  void MouseSize(int hit) override { sizes.push_back(hit); }
  void OnQueryClose(bool&) override { ++queryCloses; }
};

// Formats without %d may leave out a and b, as printf ignores surplus arguments. The ASSERT
// returns from Xdo alone, so the calling test goes on after a failed command.
void Xdo(const char* fmt, int a = 0, int b = 0) {
  char command[200];
  std::snprintf(command, sizeof command, fmt, a, b);
  ASSERT_EQ(test::RunX(command), 0) << command;
}

// A dock along one side of the screen that reserves space, as a panel does.
class Panel {
 public:
  // side: 0 bottom, 1 top, 2 left.
  Panel(int side, int thickness, Size screen) {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_type_hint(GTK_WINDOW(m_window), GDK_WINDOW_TYPE_HINT_DOCK);
    gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
    int x = 0, y = 0, w = screen.cx, h = thickness;
    // Xlib takes 32-bit property data as an array of long, even where long has 64 bits. The first
    // four entries are the left, right, top and bottom widths, followed by a start and end pair
    // for each side in the same order.
    long strut[12] = {};
    if (side == 0) {
      y = screen.cy - thickness;
      // The end of the span is inclusive: on a screen 1280 wide, a bottom panel of 40 gives
      // strut[3] = 40 and the span 0 to 1279.
      strut[3] = thickness, strut[10] = 0, strut[11] = screen.cx - 1;
    } else if (side == 1) {
      strut[2] = thickness, strut[8] = 0, strut[9] = screen.cx - 1;
    } else {
      w = thickness, h = screen.cy;
      strut[0] = thickness, strut[4] = 0, strut[5] = screen.cy - 1;
    }
    gtk_window_move(GTK_WINDOW(m_window), x, y);
    gtk_window_set_default_size(GTK_WINDOW(m_window), w, h);
    // Realizing creates the X window without mapping it, so the reservation is already there when
    // the window manager first sees the panel.
    gtk_widget_realize(m_window);
    GdkWindow* gw = gtk_widget_get_window(m_window);
    Display* dpy = GDK_WINDOW_XDISPLAY(gw);
    XChangeProperty(dpy, GDK_WINDOW_XID(gw), XInternAtom(dpy, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
    gtk_widget_show(m_window);
  }
  // The reservation goes away with the window, which is how a test takes the panel off: it lets
  // the scope end.
  ~Panel() { gtk_widget_destroy(m_window); }
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

 private:
  GtkWidget* m_window;
};

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::GtkTestApp();
    plat::FormOptions options;
    options.clientSize = {1036, 639};
    options.taskbarButton = true;
    form = test::GtkTestApp().CreateForm(options, &recorder);
    style = std::make_unique<cSetStyle>(frames, screen, recorder);
    style->SetWindowStyle(form->Handle());
    form->Move({100, 80});
    form->Show();
    // The client size is the whole window here: 100 + 1036 = 1136 and 80 + 639 = 719. A window
    // manager that added a frame would make the extents larger and fail this.
    ASSERT_TRUE(test::PumpUntil([&] { return Bounds() == Rect{100, 80, 1136, 719}; })) << Describe(Bounds());
    CatchUp();
  }
  void TearDown() override {
    // A test that stops in mid-drag would otherwise leave the button held down for the next one.
    Xdo("xdotool mouseup 1");
    // The style was given the form's handle, so it goes first.
    style.reset();
    form.reset();
    test::PumpUntilSettled();
  }
  // Everything the pointer and the window manager did so far has reached the window.
  void CatchUp() {
    EXPECT_TRUE(test::PumpUntilWindowManagerCaughtUp(reinterpret_cast<GtkWidget*>(form->Handle())));
  }

  Rect Bounds() {
    GdkWindow* gw = gtk_widget_get_window(reinterpret_cast<GtkWidget*>(form->Handle()));
    // Before the window is realized there is nothing to measure; the empty rectangle simply fails
    // the comparison and the wait goes on.
    if (!gw) return {};
    GdkRectangle r;
    gdk_window_get_frame_extents(gw, &r);
    return {r.x, r.y, r.x + r.width, r.y + r.height};
  }
  static std::string Describe(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
           std::to_string(r.Height());
  }
  bool WaitBounds(const Rect& r) {
    return test::PumpUntil([&] { return Bounds() == r; }, 3000);
  }
  // The window manager's close command.
  void SendClose() {
    GdkWindow* gw = gtk_widget_get_window(reinterpret_cast<GtkWidget*>(form->Handle()));
    Display* dpy = GDK_WINDOW_XDISPLAY(gw);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = GDK_WINDOW_XID(gw);
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, which is this process.
    XSendEvent(dpy, GDK_WINDOW_XID(gw), False, NoEventMask, &e);
    // Xlib buffers requests, so the flush makes sure the message leaves now.
    XFlush(dpy);
  }

  // Members are destroyed in reverse order, so the recorder, screen and frames outlive the form
  // and style that were handed them.
  Recorder recorder;
  gtk::GtkScreen screen;
  gtk::GtkWindowFrameFactory frames;
  std::unique_ptr<plat::Form> form;
  std::unique_ptr<cSetStyle> style;
};

TEST_F(MainFrameTest, NearTheEdgesTheZonesAreReported) {
  // The window spans 100 to 1136 and 80 to 719, so this is two pixels inside the left edge. The
  // next points lie near the bottom right corner, near the bottom edge and well inside.
  Xdo("xdotool mousemove %d %d", 102, 400);
  CatchUp();
  Xdo("xdotool mousemove %d %d", 1134, 717);
  CatchUp();
  Xdo("xdotool mousemove %d %d", 600, 716);
  CatchUp();
  Xdo("xdotool mousemove %d %d", 600, 400);
  CatchUp();
  // One stay in a zone may be reported several times, so only changes from one report to the next
  // count.
  std::vector<int> distinct;
  for (int s : recorder.sizes)
    if (distinct.empty() || distinct.back() != s) distinct.push_back(s);
  EXPECT_EQ(distinct, (std::vector<int>{kHitLeft, kHitBottomRight, kHitBottom, kHitNone}));
}

TEST_F(MainFrameTest, DraggingTheCornerShowsAnOutlineAndResizesOnRelease) {
  Xdo("xdotool mousemove %d %d", 1134, 717);
  CatchUp();
  Xdo("xdotool mousedown 1");
  CatchUp();
  Xdo("xdotool mousemove %d %d", 1200, 780);
  CatchUp();
  Xdo("xdotool mousemove %d %d", 1250, 830);
  CatchUp();
  const unsigned dark = 0x202020;
  // The result is not used: the checks below name the bar that is absent if the wait runs out.
  test::PumpUntil([&] {
    return test::ScreenPixel(700, 80) == dark && test::ScreenPixel(1248, 500) == dark &&
           test::ScreenPixel(700, 828) == dark;
  });
  EXPECT_TRUE(style->IsSizing());
  EXPECT_EQ(Bounds(), (Rect{100, 80, 1136, 719})) << "the window waits for the release";
  // The outline's bars are on the screen along the new rectangle.
  EXPECT_EQ(test::ScreenPixel(700, 80), dark);
  // Two pixels inside the new right edge at 1250; the bottom bar is likewise probed at 828 for an
  // edge at 830.
  EXPECT_EQ(test::ScreenPixel(1248, 500), dark);
  EXPECT_EQ(test::ScreenPixel(700, 828), dark);
  Xdo("xdotool mouseup 1");
  // The edges land on the pointer itself. Adding the distance dragged would give 1136 + 116 = 1252
  // instead of 1250.
  EXPECT_TRUE(WaitBounds({100, 80, 1250, 830})) << Describe(Bounds());
  EXPECT_FALSE(style->IsSizing());
  EXPECT_TRUE(test::PumpUntil([&] { return test::ScreenPixel(700, 828) != dark; }, 3000))
      << "the outline is gone";
}

TEST_F(MainFrameTest, SizingNeverGoesBelowTheSmallestSize) {
  Xdo("xdotool mousemove %d %d", 1134, 717);
  CatchUp();
  Xdo("xdotool mousedown 1");
  CatchUp();
  Xdo("xdotool mousemove %d %d", 950, 700);
  CatchUp();
  // This would make the window 200 x 120, so it must not take effect.
  Xdo("xdotool mousemove %d %d", 300, 200);
  CatchUp();
  Xdo("xdotool mouseup 1");
  // The last size that was allowed stays, 850 x 620, rather than one clamped to the minimum.
  EXPECT_TRUE(WaitBounds({100, 80, 950, 700})) << Describe(Bounds());
  EXPECT_GT(Bounds().Width(), kSmallestWidth);
  EXPECT_GT(Bounds().Height(), kSmallestHeight);
}

TEST_F(MainFrameTest, MaximisingFillsTheWorkAreaAndFollowsAPanel) {
  const Rect r = screen.ScreenRect();
  const Size s{r.Width(), r.Height()};
  // The return value tells the new state: true once maximised, false when the old rectangle is
  // restored.
  EXPECT_TRUE(style->CallWindowStateChange());
  EXPECT_TRUE(WaitBounds({0, 0, s.cx, s.cy})) << Describe(Bounds());
  {
    Panel bottom(0, 40, s);
    EXPECT_TRUE(WaitBounds({0, 0, s.cx, s.cy - 40})) << Describe(Bounds());
    // At least one, since a single panel may cause several notifications.
    EXPECT_GE(recorder.settingChanges, 1);
  }
  EXPECT_TRUE(WaitBounds({0, 0, s.cx, s.cy})) << Describe(Bounds());
  {
    // A panel at the top is left uncovered too.
    Panel top(1, 30, s);
    EXPECT_TRUE(WaitBounds({0, 30, s.cx, s.cy})) << Describe(Bounds());
  }
  EXPECT_FALSE(style->CallWindowStateChange());
  EXPECT_TRUE(WaitBounds({100, 80, 1136, 719})) << Describe(Bounds());
}

TEST_F(MainFrameTest, TheSystemCloseCommandRaisesCloseClickOnly) {
  SendClose();
  EXPECT_TRUE(test::PumpUntil([&] { return recorder.closeClicks == 1; }, 3000));
  // A wrongly raised close query could still be on its way, so the count is checked only after
  // things have settled.
  ASSERT_TRUE(test::PumpUntilSettled());
  EXPECT_EQ(recorder.queryCloses, 0) << "the window's own close handling would ask a second time";
}

// A close command that fails is one line in the log; the window stays, and
// nothing else is asked to close it.
TEST_F(MainFrameTest, AFailingCloseCommandIsLoggedOnceAndTheWindowStays) {
  recorder.closeFails = true;
  testing::internal::CaptureStderr();
  SendClose();
  // Results are held until the capture has ended, because an ASSERT here would leave the test with
  // stderr still redirected.
  const bool clicked = test::PumpUntil([&] { return recorder.closeClicks == 1; }, 3000);
  const bool settled = test::PumpUntilSettled();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(settled);
  // The whole captured text is compared, so a second report or any other line on stderr fails the
  // test too.
  EXPECT_EQ(log, "Frame.WindowEvent: close command failed\n");
  EXPECT_EQ(recorder.queryCloses, 0);
  EXPECT_TRUE(form->IsVisible());
}

TEST(RoundRectRegion, CutsTheCornersAlongTheEllipseAndEndsOnePixelShort) {
  // As the main window asks for it: one pixel beyond a 1280 x 984 window.
  cairo_region_t* r = gtk::RoundRectRegion(1281, 985, 6, 6);
  cairo_rectangle_int_t extents;
  cairo_region_get_extents(r, &extents);
  EXPECT_EQ(extents.x, 0);
  EXPECT_EQ(extents.y, 0);
  EXPECT_EQ(extents.width, 1280);
  EXPECT_EQ(extents.height, 984);
  // The last column is 1279 and the last row 983. The four corner pixels are cut off, while points
  // three pixels along an edge and (2, 2) are already inside.
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{0, 0, false}, {1279, 0, false}, {0, 983, false}, {1279, 983, false}, {3, 0, true},
               {0, 3, true},  {2, 2, true},     {640, 0, true},  {1279, 492, true},  {1280, 492, false}};
  for (const Case& c : cases)
    EXPECT_EQ(cairo_region_contains_point(r, c.x, c.y) != 0, c.inside) << c.x << "," << c.y;
  cairo_region_destroy(r);
}

}  // namespace
}  // namespace brek
