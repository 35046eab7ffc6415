// The display scale: which artwork set a scale draws from, and logical,
// device and twips conversions.
#include "controls/scale.h"

#include <gtest/gtest.h>

#include <cfenv>

namespace brek::scale {
namespace {

struct ArtworkCase {
  Scale scale;
  int set;
  double factor;
};

constexpr ArtworkCase kArtworkCases[] = {
    {Scale::FromPercent(100), 100, 1.0},          // the design's own pixels
    {Scale::FromPercent(150), 150, 1.0},          // 1.5x pixel for pixel
    {Scale::FromPercent(200), 200, 1.0},          // 2x pixel for pixel
    {Scale::FromPercent(125), 150, 125.0 / 150},  // next larger set, drawn down
    {Scale::FromPercent(175), 200, 0.875},
    {Scale::FromPercent(110), 150, 110.0 / 150},
    {Scale::FromPercent(300), 200, 1.5},  // beyond the largest set: drawn up
    {Scale::FromPercent(250), 200, 1.25},
    {Scale::FromPercent(75), 100, 0.75},  // below 1x: the 1x set drawn down
    {Scale::FromDpi(96), 100, 1.0},
    {Scale::FromDpi(120), 150, 120.0 / 144},
    {Scale::FromDpi(144), 150, 1.0},
    {Scale::FromDpi(192), 200, 1.0},
    {Scale::FromDpi(288), 200, 1.5},
    {Scale{3, 2}, 150, 1.0},    // a ratio not over 100 or 96
    {Scale{0, 100}, 100, 1.0},  // nonsense counts as 100 %
    {Scale{-150, 100}, 100, 1.0},
    {Scale{150, 0}, 100, 1.0},
};

TEST(ScaleArtwork, TheSmallestSetAtLeastAsLargeIsDrawnDownToTheScale) {
  for (const ArtworkCase& c : kArtworkCases) {
    const Artwork a = ChooseArtwork(c.scale);
    EXPECT_EQ(a.setPercent, c.set) << c.scale.num << "/" << c.scale.den;
    EXPECT_DOUBLE_EQ(a.drawFactor, c.factor) << c.scale.num << "/" << c.scale.den;
  }
}

TEST(ScaleArtwork, ASetIsDrawnPixelForPixelOnlyAtItsOwnScale) {
  // Just past a set's scale the next set is taken, never the smaller one
  // scaled up: 151 % and 201 dots-per-inch-equivalents.
  EXPECT_EQ(ChooseArtwork(Scale::FromPercent(101)).setPercent, 150);
  EXPECT_EQ(ChooseArtwork(Scale::FromPercent(151)).setPercent, 200);
  EXPECT_EQ(ChooseArtwork(Scale::FromDpi(145)).setPercent, 200);
  EXPECT_EQ(ChooseArtwork(Scale::FromPercent(201)).setPercent, 200);
  EXPECT_GT(ChooseArtwork(Scale::FromPercent(201)).drawFactor, 1.0);
}

TEST(ScaleResources, ScaledSetsCarryTheTypeSuffixedByTheirPercentage) {
  EXPECT_EQ(ResourceType("BITMAP", 100), "BITMAP");
  EXPECT_EQ(ResourceType("BITMAP", 150), "BITMAP_150");
  EXPECT_EQ(ResourceType("PNG", 200), "PNG_200");
  EXPECT_EQ(ResourceType("PNG", ChooseArtwork(Scale::FromDpi(192)).setPercent), "PNG_200");
}

struct LengthCase {
  int logical;
  Scale scale;
  int device;
};

constexpr LengthCase kLengthCases[] = {
    {356, Scale::FromPercent(200), 712},  // the splash's width
    {101, Scale::FromPercent(150), 152},  // 151.5: halves to even
    {103, Scale::FromPercent(150), 154},  // 154.5
    {2, Scale::FromPercent(125), 2},      // 2.5
    {6, Scale::FromPercent(125), 8},      // 7.5
    {-3, Scale::FromPercent(150), -4},    // -4.5
    {1191, Scale::FromDpi(144), 1786},    // 1786.5
    {700, Scale::FromDpi(192), 1400},
};

TEST(ScaleLengths, LogicalToDeviceRoundsByTheTwipsRule) {
  for (const LengthCase& c : kLengthCases)
    EXPECT_EQ(ToDevice(c.logical, c.scale), c.device)
        << c.logical << " at " << c.scale.num << "/" << c.scale.den;
  EXPECT_EQ(ToDevice(Size{356, 122}, Scale::FromPercent(200)), (Size{712, 244}));
  // Edges are rounded on their own, so adjacent rectangles keep sharing an edge.
  EXPECT_EQ(ToDevice(Rect{1, 3, 5, 7}, Scale::FromPercent(150)), (Rect{2, 4, 8, 10}));
}

TEST(ScaleLengths, DeviceToLogical) {
  EXPECT_EQ(ToLogical(712, Scale::FromPercent(200)), 356);
  EXPECT_EQ(ToLogical(3, Scale::FromPercent(200)), 2);  // 1.5
  EXPECT_EQ(ToLogical(5, Scale::FromPercent(200)), 2);  // 2.5
  EXPECT_EQ(ToLogical(10, Scale::FromDpi(144)), 7);     // 6.67
  EXPECT_DOUBLE_EQ(ToLogicalExact(401.0, Scale::FromPercent(200)), 200.5);
  EXPECT_DOUBLE_EQ(ToLogicalExact(45.0, Scale::FromDpi(144)), 30.0);
  // Every logical length survives the trip at the whole scales.
  for (int pct : {100, 200, 300})
    for (int x = -50; x <= 2000; ++x)
      ASSERT_EQ(ToLogical(ToDevice(x, Scale::FromPercent(pct)), Scale::FromPercent(pct)), x)
          << x << " at " << pct;
}

TEST(ScaleTwips, TwipsPerPixelComeFromTheScale) {
  EXPECT_DOUBLE_EQ(TwipsPerPixel(Scale::FromDpi(96)), 15.0);
  EXPECT_DOUBLE_EQ(TwipsPerPixel(Scale::FromDpi(120)), 12.0);
  EXPECT_DOUBLE_EQ(TwipsPerPixel(Scale::FromDpi(144)), 10.0);
  EXPECT_DOUBLE_EQ(TwipsPerPixel(Scale::FromDpi(192)), 7.5);
  EXPECT_DOUBLE_EQ(TwipsPerPixel(Scale::FromPercent(0)), 15.0);
  EXPECT_DOUBLE_EQ(TwipsPerPixel(Scale::FromDpi(144)), twips::PerPixelAtDpi(144));
}

TEST(ScaleTwips, TwipsToDevicePixelsAndBack) {
  const int saved = std::fegetround();
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    EXPECT_EQ(TwipsToDevice(15, Scale::FromPercent(200)), 2) << mode;
    EXPECT_EQ(TwipsToDevice(15, Scale::FromDpi(144)), 2) << mode;  // 1.5
    EXPECT_EQ(TwipsToDevice(45, Scale::FromDpi(144)), 4) << mode;  // 4.5
    EXPECT_EQ(TwipsToDevice(10215, Scale::FromDpi(96)), 681) << mode;
    EXPECT_EQ(TwipsToDevice(10215, Scale::FromDpi(192)), 1362) << mode;
    EXPECT_EQ(DeviceToTwips(1, Scale::FromPercent(200)), 8) << mode;   // 7.5
    EXPECT_EQ(DeviceToTwips(3, Scale::FromPercent(200)), 22) << mode;  // 22.5
    EXPECT_EQ(DeviceToTwips(3, Scale::FromDpi(144)), 30) << mode;
    EXPECT_EQ(DeviceToTwips(681, Scale::FromDpi(96)), 10215) << mode;
  }
  std::fesetround(saved);
}

}  // namespace
}  // namespace brek::scale
