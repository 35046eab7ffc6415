// The backend's own owners of GLib things (posted work, widgets, decoded
// pictures) and the input rules of the control hosts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/gtk/guard.h"
#include "backend/gtk/image_decode.h"
#include "backend/gtk/input.h"
#include "backend/gtk/owned_widget.h"
#include "gtk/gtk_test_env.h"

namespace brek {
namespace {

// The shared_ptr's use count is the probe: one reference is the test's, the other belongs to the
// copy inside the posted lambda. It has to fall from 2 to 1 by either route, and the counted value
// (0 or 1) tells whether the lambda ran.
TEST(PostedWork, ATaskIsFreedWhetherItRanOrItsSourceWasRemovedFirst) {
  test::GtkTestApp();
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "source removed before the task ran" : "task ran");
    auto token = std::make_shared<int>(0);
    const guint id = gtk::PostIdle([token] { ++*token; });
    ASSERT_NE(id, 0u);
    EXPECT_EQ(token.use_count(), 2) << "the task holds its capture while it waits";
    if (removed) {
      // Removed before the main loop gets a turn, so the task cannot have run yet; pumping
      // afterwards shows that it does not run late either.
      g_source_remove(id);
      test::PumpUntilSettled();
    } else {
      EXPECT_TRUE(test::PumpUntil([&] { return *token == 1; }));
    }
    EXPECT_EQ(token.use_count(), 1) << "the task and what it captured are gone";
    EXPECT_EQ(*token, removed ? 0 : 1);
  }
}

// Observes a widget without owning it. GLib and the signal handler both keep pointers into this
// object, so it must stay at one address and outlive the widget it watches.
struct Watched {
  GtkWidget* weak = nullptr;  // cleared when the widget is finalized
  int destroyHandlerRuns = 0;
  static void OnDestroy(GtkWidget*, gpointer self) { ++static_cast<Watched*>(self)->destroyHandlerRuns; }
  // A weak pointer adds no reference, so watching does not prolong the widget's life. The handler
  // is connected through the owner, not with g_signal_connect, because the tests check that the
  // owner disconnects what was connected through it.
  void Watch(gtk::OwnedWidget& owned) {
    weak = owned.Get();
    g_object_add_weak_pointer(G_OBJECT(weak), reinterpret_cast<gpointer*>(&weak));
    owned.Connect("destroy", G_CALLBACK(OnDestroy), this);
  }
};

TEST(OwnedWidget, DisconnectsItsHandlersThenDestroysAndReleasesTheWidget) {
  test::GtkTestApp();
  GtkWidget* container = gtk_fixed_new();
  // The container has no parent to take its floating reference, so the test takes it and gives it
  // back with the unref at the end.
  g_object_ref_sink(container);
  Watched w;
  {
    gtk::OwnedWidget owned(gtk_drawing_area_new());
    w.Watch(owned);
    // The container now holds a reference of its own. Dropping the owner's reference alone would
    // leave the widget alive, so the check on weak below passes only if the widget is also
    // destroyed, which takes it out of the container.
    gtk_fixed_put(GTK_FIXED(container), owned.Get(), 0, 0);
    EXPECT_FALSE(g_object_is_floating(owned.Get())) << "the owner took the floating reference";
  }
  EXPECT_EQ(w.weak, nullptr) << "finalized, also though a container held it";
  EXPECT_EQ(w.destroyHandlerRuns, 0) << "our handler was gone before the widget was destroyed";
  GList* kids = gtk_container_get_children(GTK_CONTAINER(container));
  EXPECT_EQ(kids, nullptr);
  g_list_free(kids);
  gtk_widget_destroy(container);
  g_object_unref(container);
}

// One widget passes through three owners. The weak pointer shows after each step that it is still
// alive, and the handler count shows that Release took our handlers off.
TEST(OwnedWidget, MovingHandsOverTheWidgetAndReleaseKeepsItAlive) {
  test::GtkTestApp();
  Watched w;
  gtk::OwnedWidget first(gtk_drawing_area_new());
  w.Watch(first);
  gtk::OwnedWidget second(std::move(first));
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the moved-from owner is empty
  first.Reset();        // and its end touches nothing
  ASSERT_NE(w.weak, nullptr);
  EXPECT_EQ(second.Get(), w.weak);

  gtk::OwnedWidget third;
  third = std::move(second);
  // The caller now holds the owner's reference and must drop it. The widget sits in no container,
  // so the g_object_unref below is what finalizes it; the destroy before it only emits the signal
  // our handler must no longer hear.
  GtkWidget* released = third.Release();
  EXPECT_FALSE(third);
  ASSERT_NE(w.weak, nullptr) << "the released reference keeps the widget";
  gtk_widget_destroy(released);
  EXPECT_EQ(w.destroyHandlerRuns, 0) << "released without our handlers";
  g_object_unref(released);
  EXPECT_EQ(w.weak, nullptr);
}

// A missing resource becomes an empty span, which callers test with empty(). The span is a view
// and copies nothing.
std::span<const std::byte> Resource(const char* type, int id) {
  const auto bytes = test::GtkTestApp().FindResource(type, id);
  return bytes ? *bytes : std::span<const std::byte>();
}

TEST(ImageDecoder, DecodesWhatGdkPixbufReadsAndRefusesTheRest) {
  test::GtkTestApp();
  const std::span<const std::byte> png = Resource("PNG", 102);     // 356 x 122
  const std::span<const std::byte> bmp = Resource("BITMAP", 101);  // 72 x 18
  // These stop the test, since first(8) and first(20) below are undefined on a span shorter than
  // that.
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(bmp.empty());
  const std::byte garbage[] = {std::byte{'n'}, std::byte{'o'}, std::byte{'p'}, std::byte{'e'}};
  struct Case {
    const char* name;
    std::span<const std::byte> bytes;
    int width, height;  // 0: does not decode
  };
  const Case cases[] = {
      {"png", png, 356, 122},
      {"bmp", bmp, 72, 18},
      {"png signature only", png.first(8), 0, 0},
      {"bmp header only", bmp.first(20), 0, 0},
      {"not a picture", garbage, 0, 0},
      {"nothing", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so a reason left by an earlier failure cannot satisfy the check.
    std::string why;
    const gtk::GObjectPtr<GdkPixbuf> pixbuf = gtk::DecodePixbuf(c.bytes, &why);
    if (c.width == 0) {
      EXPECT_FALSE(pixbuf);
      EXPECT_FALSE(why.empty()) << "a reason is given";
      continue;
    }
    ASSERT_TRUE(pixbuf);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf.Get()), c.width);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf.Get()), c.height);
  }
}

TEST(ImageDecoder, AMissingResourceIsOneLineInTheLog) {
  test::GtkTestApp();
  // Capture starts after GtkTestApp(), so nothing GTK prints while starting up can get into the
  // exact comparison below.
  testing::internal::CaptureStderr();
  const auto none = gtk::LoadPixbufResource("BITMAP", 999, "Test.Load");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(none);
  EXPECT_EQ(log, "Test.Load: resource BITMAP/999 is missing\n");
}

// As the other platform numbers them: buttons 1 left, 2 right, 4 middle;
// key codes of virtual keys, characters as typed.
TEST(InputMapping, ButtonsModifiersAndKeysArriveInTheControlsNumbering) {
  EXPECT_EQ(gtk::ButtonOf(GDK_BUTTON_PRIMARY), 1);
  EXPECT_EQ(gtk::ButtonOf(GDK_BUTTON_SECONDARY), 2);
  EXPECT_EQ(gtk::ButtonOf(GDK_BUTTON_MIDDLE), 4);
  EXPECT_EQ(gtk::ButtonOf(8), 0);
  // GDK counts the middle button as 2 and the right one as 3, so the bits cannot be passed
  // through: left and middle give 1 | 4 = 5, and button 3 alone gives 2.
  EXPECT_EQ(gtk::ButtonsHeld(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK), 1 | 4);
  EXPECT_EQ(gtk::ButtonsHeld(GDK_BUTTON3_MASK), 2);
  EXPECT_EQ(gtk::ShiftOf(GDK_SHIFT_MASK | GDK_MOD1_MASK), 1 | 4);
  // GDK reports held buttons and modifiers in one state word; the button bit must not show up
  // among the modifiers.
  EXPECT_EQ(gtk::ShiftOf(GDK_CONTROL_MASK | GDK_BUTTON1_MASK), 2);
  struct Key {
    guint keyval;
    std::int16_t code, ascii;
  };
  // A letter has the capital's code in either case, and only the character keeps the case typed:
  // GDK_KEY_a gives 'A' and 'a'. The keypad's Enter counts as Return.
  const Key keys[] = {
      {GDK_KEY_Return, 13, 13}, {GDK_KEY_KP_Enter, 13, 13}, {GDK_KEY_space, 32, 32},
      {GDK_KEY_Escape, 27, 27}, {GDK_KEY_BackSpace, 8, 8},  {GDK_KEY_Tab, 9, 9},
      {GDK_KEY_a, 'A', 'a'},    {GDK_KEY_A, 'A', 'A'},      {GDK_KEY_5, '5', '5'},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(gdk_keyval_name(k.keyval));
    EXPECT_EQ(gtk::KeyCodeOf(k.keyval), k.code);
    EXPECT_EQ(gtk::KeyAsciiOf(k.keyval), k.ascii);
  }
  EXPECT_EQ(gtk::KeyAsciiOf(GDK_KEY_F1), 0) << "a key that types nothing";
}

// Presses as (milliseconds, x, y, button); the desktop's double-click time
// is 300 ms and its distance 4 pixels here.
struct Press {
  guint32 time;
  double x, y;
  guint button = 1;
};
struct ClickCase {
  const char* name;
  std::vector<Press> presses;
  std::vector<bool> second;  // which presses complete a double click
};

TEST(DoubleClickTracker, FollowsTheDesktopSettingsAndPairsPressesAsTheOtherPlatformDoes) {
  test::GtkTestApp();
  GtkWidget* widget = gtk_drawing_area_new();
  g_object_ref_sink(widget);
  GtkSettings* settings = gtk_widget_get_settings(widget);
  gint oldTime = 0, oldDistance = 0;
  g_object_get(settings, "gtk-double-click-time", &oldTime, "gtk-double-click-distance", &oldDistance,
               nullptr);
  // The settings object is shared with the other widgets on the screen, so the old values are read
  // first and put back at the end. The loop uses EXPECT, not ASSERT, so a failed case still
  // reaches that.
  g_object_set(settings, "gtk-double-click-time", 300, "gtk-double-click-distance", 4, nullptr);
  // The distance is measured on each axis by itself: from (5, 5) to (9, 1) is 4 across and 4 up,
  // which passes though the straight line is longer than 4, while 5 across fails. A completed pair
  // is forgotten, so of four quick presses the second and fourth count. A press that comes too
  // late is kept as the first of a new pair: 2000 misses 1000, then 2100 pairs with 2000.
  const ClickCase cases[] = {
      {"two quick presses", {{1000, 5, 5}, {1200, 5, 5}}, {false, true}},
      {"the time is inclusive", {{1000, 5, 5}, {1300, 5, 5}}, {false, true}},
      {"too slow", {{1000, 5, 5}, {1301, 5, 5}}, {false, false}},
      {"the distance is inclusive", {{1000, 5, 5}, {1100, 9, 1}}, {false, true}},
      {"too far", {{1000, 5, 5}, {1100, 10, 5}}, {false, false}},
      {"another button", {{1000, 5, 5}, {1100, 5, 5, 3}}, {false, false}},
      {"the third press starts a new pair",
       {{1000, 5, 5}, {1100, 5, 5}, {1200, 5, 5}, {1300, 5, 5}},
       {false, true, false, true}},
      {"a slow press starts a new pair", {{1000, 5, 5}, {2000, 5, 5}, {2100, 5, 5}}, {false, false, true}},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tracker for each case, so the last press of one cannot pair with the first of the
    // next.
    gtk::DoubleClickTracker tracker;
    std::vector<bool> seen;
    for (const Press& p : c.presses) {
      GdkEventButton e{};
      e.type = GDK_BUTTON_PRESS;
      e.time = p.time;
      e.x = p.x;
      e.y = p.y;
      e.button = p.button;
      seen.push_back(tracker.IsSecondPress(widget, &e));
    }
    EXPECT_EQ(seen, c.second);
  }
  g_object_set(settings, "gtk-double-click-time", oldTime, "gtk-double-click-distance", oldDistance, nullptr);
  g_object_unref(widget);
}

}  // namespace
}  // namespace brek
