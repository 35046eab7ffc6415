// The one rounding rule of twips and pixels, and the rectangle helper.
#include "controls/twips.h"

#include <gtest/gtest.h>

#include <cfenv>

#include "tabstrip/tab_error.h"

namespace brek {
namespace {

struct RoundCase {
  int twips, perPixel, pixels;
};
// Halves go to the even neighbour, on both sides of zero.
constexpr RoundCase kRoundCases[] = {
    {15, 15, 1}, {22, 15, 1},   {23, 15, 2},   {6, 12, 0},        {18, 12, 2}, {30, 12, 2},
    {-6, 12, 0}, {-18, 12, -2}, {-23, 15, -2}, {15540, 15, 1036}, {7, 0, 0},   {8, 0, 1},
};

void ExpectTheTable(const char* mode) {
  for (const RoundCase& c : kRoundCases)
    EXPECT_EQ(twips::ToPixels(c.twips, c.perPixel), c.pixels)
        << c.twips << " / " << c.perPixel << ", " << mode;
  EXPECT_EQ(RoundHalfEven(2.5), 2) << mode;
  EXPECT_EQ(RoundHalfEven(3.5), 4) << mode;
  EXPECT_EQ(RoundHalfEven(-2.5), -2) << mode;
  EXPECT_EQ(RoundHalfEven(1.2), 1) << mode;
  EXPECT_EQ(twips::Nearest(0.5), 0) << mode;
  EXPECT_EQ(twips::Nearest(1.5), 2) << mode;
}

TEST(TwipsRounding, HalvesGoToTheEvenNeighbour) {
  ExpectTheTable("to nearest");
}

// Other code in the process may leave the floating-point unit in another
// rounding mode; the rule stays the same.
TEST(TwipsRounding, TheRuleHoldsWhateverTheFloatingPointRoundingMode) {
  const int saved = std::fegetround();
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    ExpectTheTable(mode == FE_UPWARD ? "upward" : mode == FE_DOWNWARD ? "downward" : "toward zero");
  }
  std::fesetround(saved);
}

TEST(TwipsRect, EachEdgeIsRoundedOnItsOwn) {
  // 2160 + 10215 = 12375 twips is 825 pixels; 30 + 480 = 510 is 34.
  EXPECT_EQ(twips::ToPixels(TwipsRect{2160, 30, 10215, 480}, 15), (Rect{144, 2, 825, 34}));
  // At 12 twips per pixel: 18 -> 1.5 -> 2, 30 -> 2.5 -> 2, 18 + 12 -> 2.5 -> 2.
  EXPECT_EQ(twips::ToPixels(TwipsRect{18, 30, 12, 0}, 12), (Rect{2, 2, 2, 2}));
}

TEST(TwipsPerPixel, TheLayoutTakesTheNearestWholeNumber) {
  EXPECT_EQ(twips::WholePerPixel(15.0), 15);
  EXPECT_EQ(twips::WholePerPixel(1440.0 / 110), 13);
  EXPECT_EQ(twips::WholePerPixel(0.0), 15);
}

}  // namespace
}  // namespace brek
