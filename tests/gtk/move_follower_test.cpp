// A window that follows another (the login window on its background) lies
// on the other's top-left corner however the window manager places either
// of them, also when it places the follower after the leader has moved.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>

#include <memory>
#include <string>

#include "backend/gtk/gtk_form.h"
#include "gtk/gtk_test_env.h"

namespace brek {
namespace {

GdkWindow* GdkOf(plat::Form& form) {
  return gtk_widget_get_window(reinterpret_cast<GtkWidget*>(form.Handle()));
}

GtkWidget* Widget(plat::Form& form) {
  return reinterpret_cast<GtkWidget*>(form.Handle());
}

// Where the window really is on the screen, as the X server says.
Point RealOrigin(plat::Form& form) {
  Point p{-1, -1};
  if (GdkWindow* w = GdkOf(form)) gdk_window_get_origin(w, &p.x, &p.y);
  return p;
}

// Moves a window behind GTK's back, as a window manager placing it would.
void PlaceLikeTheWindowManager(plat::Form& form, int x, int y) {
  ASSERT_EQ(test::RunX("xdotool windowmove " + std::to_string(GDK_WINDOW_XID(GdkOf(form))) + " " +
                       std::to_string(x) + " " + std::to_string(y)),
            0);
}

std::unique_ptr<plat::Form> PlainForm(Size size, Color colour) {
  plat::FormOptions options;
  options.clientSize = size;
  auto form = test::GtkTestApp().CreateForm(options, nullptr);
  form->SetBackColor(colour);
  return form;
}

struct FollowCase {
  const char* name;
  bool followerFirst;  // the second login: the login window shows before its background
};

class MoveFollowerTest : public ::testing::TestWithParam<FollowCase> {
 protected:
  void SetUp() override {
    leader = PlainForm({400, 300}, Rgb(200, 30, 30));
    follower = PlainForm({300, 200}, Rgb(30, 180, 60));
    leader->RemoveCaptionAndFrame();
    leader->Move({15, 37});
    leader->SetMoveFollower(follower->Handle());
    follower->SetOwner(leader->Handle());
    // The first one is on the screen before the second is shown.
    const auto shownFirst = [](plat::Form& form) {
      form.Show();
      ASSERT_TRUE(test::PumpUntil([&] {
        GdkWindow* w = GdkOf(form);
        return w && gdk_window_is_viewable(w);
      }));
    };
    if (GetParam().followerFirst) {
      shownFirst(*follower);
      leader->Show();
    } else {
      shownFirst(*leader);
      follower->Show();
    }
    ASSERT_TRUE(test::PumpUntil([&] { return Aligned() && RealOrigin(*leader).x == 15; }, 5000))
        << Describe();
  }
  void TearDown() override {
    leader->SetMoveFollower(0);
    follower.reset();
    leader.reset();
    test::PumpUntilSettled();
  }
  bool Aligned() {
    const Point a = RealOrigin(*leader), b = RealOrigin(*follower);
    return a.x == b.x && a.y == b.y;
  }
  std::string Describe() {
    const Point a = RealOrigin(*leader), b = RealOrigin(*follower);
    return "leader at " + std::to_string(a.x) + "," + std::to_string(a.y) + ", follower at " +
           std::to_string(b.x) + "," + std::to_string(b.y);
  }

  std::unique_ptr<plat::Form> leader;
  std::unique_ptr<plat::Form> follower;
};

TEST_P(MoveFollowerTest, TheFollowerComesBackWhenTheWindowManagerPlacesItElsewhere) {
  // Whatever the window manager still does about the showing is done first.
  ASSERT_TRUE(test::PumpUntilWindowManagerCaughtUp(Widget(*follower)));
  PlaceLikeTheWindowManager(*follower, 0, 0);
  EXPECT_TRUE(test::PumpUntil([&] { return Aligned() && RealOrigin(*leader).x == 15; }, 3000)) << Describe();
  // The window manager has answered every move asked of it so far, and this
  // process has seen where it put the windows.
  ASSERT_TRUE(test::PumpUntilWindowManagerCaughtUp(Widget(*follower)));
  EXPECT_TRUE(Aligned()) << "and stays: " << Describe();
}

TEST_P(MoveFollowerTest, TheFollowerGoesWhereTheWindowManagerPlacesTheLeader) {
  PlaceLikeTheWindowManager(*leader, 220, 140);
  EXPECT_TRUE(test::PumpUntil([&] { return Aligned() && RealOrigin(*leader).x == 220; }, 3000)) << Describe();
}

INSTANTIATE_TEST_SUITE_P(Orders, MoveFollowerTest,
                         ::testing::Values(FollowCase{"LeaderFirst", false},
                                           FollowCase{"FollowerFirst", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brek
