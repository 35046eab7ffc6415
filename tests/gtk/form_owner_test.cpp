// An owned window stays above its owner on the screen, whichever of the two
// was shown first, and also after the player clicks the owner.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "backend/gtk/gtk_form.h"
#include "gtk/gtk_test_env.h"

namespace brek {
namespace {

constexpr Color kOwnerColour = Rgb(200, 30, 30);
constexpr Color kOwnedColour = Rgb(30, 180, 60);
constexpr unsigned kOwnerPixel = 0xC81E1E;
constexpr unsigned kOwnedPixel = 0x1EB43C;
constexpr Rect kOwnerBounds{100, 100, 500, 400};
constexpr Rect kOwnedBounds{200, 160, 400, 310};
// Inside both windows, and inside the owner only.
constexpr Point kOverlap{300, 230};
constexpr Point kOwnerOnly{130, 130};

std::unique_ptr<plat::Form> PlainForm(Rect bounds, Color colour) {
  plat::FormOptions options;
  options.clientSize = {bounds.Width(), bounds.Height()};
  auto form = test::GtkTestApp().CreateForm(options, nullptr);
  form->SetBackColor(colour);
  form->Move({bounds.left, bounds.top});
  return form;
}

GtkWidget* Widget(plat::Form& form) {
  return reinterpret_cast<GtkWidget*>(form.Handle());
}

bool OwnedOnTop() {
  return test::ScreenPixel(kOverlap.x, kOverlap.y) == kOwnedPixel;
}

struct ShowOrder {
  const char* name;
  bool ownedFirst;
};

class FormOwnerTest : public ::testing::TestWithParam<ShowOrder> {};

TEST_P(FormOwnerTest, TheOwnedWindowStaysAboveItsOwner) {
  auto owner = PlainForm(kOwnerBounds, kOwnerColour);
  auto owned = PlainForm(kOwnedBounds, kOwnedColour);
  owned->SetOwner(owner->Handle());
  if (GetParam().ownedFirst) {
    // The login window opened again from a running game: it is shown at
    // once, its owner only when the page has arrived.
    owned->Show();
    ASSERT_TRUE(test::PumpUntil([] { return test::ScreenPixel(kOverlap.x, kOverlap.y) == kOwnedPixel; }));
    ASSERT_TRUE(test::PumpUntilWindowManagerCaughtUp(Widget(*owned)));
    owner->Show();
  } else {
    owner->Show();
    owned->Show();
  }
  ASSERT_TRUE(test::PumpUntil([] { return test::ScreenPixel(kOwnerOnly.x, kOwnerOnly.y) == kOwnerPixel; }));
  // Whatever the window manager still restacks, and the windows drawn since.
  ASSERT_TRUE(test::PumpUntilWindowManagerCaughtUp(Widget(*owner)));
  test::PumpUntil(OwnedOnTop);
  EXPECT_EQ(test::ScreenPixel(kOverlap.x, kOverlap.y), kOwnedPixel) << "the owned window is on top";

  // A click on the owner raises it, and the owned window with it.
  char command[120];
  std::snprintf(command, sizeof command, "xdotool mousemove %d %d click 1", kOwnerOnly.x, kOwnerOnly.y);
  ASSERT_EQ(test::RunX(command), 0);
  ASSERT_TRUE(test::PumpUntilWindowManagerCaughtUp(Widget(*owner)));
  test::PumpUntil(OwnedOnTop);
  EXPECT_EQ(test::ScreenPixel(kOverlap.x, kOverlap.y), kOwnedPixel)
      << "still on top after the owner was clicked";

  owned.reset();
  owner.reset();
  test::PumpUntilSettled();
}

INSTANTIATE_TEST_SUITE_P(Orders, FormOwnerTest,
                         ::testing::Values(ShowOrder{"OwnerFirst", false}, ShowOrder{"OwnedFirst", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brek
