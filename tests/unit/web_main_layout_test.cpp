/*
 * Checks LayoutMainWindow, which turns a window size in twips into an ordered list of control
 * rectangles and a pixel outline, and the rounding in twips::ToPixels. The layout takes plain
 * numbers and needs no window, so the tests pass a size and read the returned steps. Buttons keep
 * a fixed distance from the right edge, while the strip and the page area stretch with the window.
 * A step whose size would be negative carries no rectangle.
 */
#include "mainwindow/web_main_layout.h"

#include <gtest/gtest.h>

#include <map>

namespace brek {
namespace {

// Lets a test look up a rectangle without knowing its place in the order. Reading a control that
// has no step through operator[] inserts an empty optional, which looks like a skipped step and
// fails a comparison with a rectangle.
std::map<MainControl, std::optional<TwipsRect>> ByControl(const MainLayout& layout) {
  std::map<MainControl, std::optional<TwipsRect>> m;
  for (const LayoutStep& s : layout.steps) m[s.control] = s.geometry;
  return m;
}

// Title frame 500 high, tab strip 480 high, 15 twips per pixel.
TEST(LayoutMainWindow, PlacesEveryControlForTheWindowSize) {
  // The numbers follow from the size: close starts at w - 730 (15540 - 730 = 14810), site at w -
  // 3300, other at w - 4850, and the strip is w - 6900 wide. The page area is w - 120 by h - 540.
  // The shape is the pixel size plus one: 15540 / 15 + 1 = 1037.
  struct Case {
    int w, h;
    TwipsRect close, minmax, min, tool, tab, site, other, page;
    ShapeStep shape;
  } cases[] = {
      // The designed size, 1036 x 639 pixels.
      {15540,
       9585,
       {14810, 15, 645, 270},
       {14435, 15, 375, 270},
       {14075, 15, 360, 270},
       {13715, 15, 360, 270},
       {2300, 45, 8640, 480},
       {12240, 0, 1215, 330},
       {10690, 0, 1485, 330},
       {60, 480, 15420, 9045},
       {1037, 640}},
      // Maximised on 1280 x 1024 with a 40-pixel taskbar below.
      {19200,
       14760,
       {18470, 15, 645, 270},
       {18095, 15, 375, 270},
       {17735, 15, 360, 270},
       {17375, 15, 360, 270},
       {2300, 45, 12300, 480},
       {15900, 0, 1215, 330},
       {14350, 0, 1485, 330},
       {60, 480, 19080, 14220},
       {1281, 985}},
      // The smallest size the frame allows, 801 x 601 pixels.
      {12015,
       9015,
       {11285, 15, 645, 270},
       {10910, 15, 375, 270},
       {10550, 15, 360, 270},
       {10190, 15, 360, 270},
       {2300, 45, 5115, 480},
       {8715, 0, 1215, 330},
       {7165, 0, 1485, 330},
       {60, 480, 11895, 8475},
       {802, 602}},
  };
  for (const Case& c : cases) {
    // The cases share the same checks, so the width in the trace tells which one failed.
    SCOPED_TRACE(c.w);
    const MainLayout layout = LayoutMainWindow(c.w, c.h, 500, 480, 15);
    auto m = ByControl(layout);
    EXPECT_EQ(m[MainControl::WebBForm], (TwipsRect{0, 0, c.w, 500}));
    EXPECT_EQ(m[MainControl::web_close], c.close);
    EXPECT_EQ(m[MainControl::web_minmax], c.minmax);
    EXPECT_EQ(m[MainControl::web_min], c.min);
    EXPECT_EQ(m[MainControl::web_tool], c.tool);
    EXPECT_EQ(m[MainControl::WebuTab], c.tab);
    EXPECT_EQ(m[MainControl::GameSpaceBtn], c.site);
    EXPECT_EQ(m[MainControl::OtherUserBtn], c.other);
    EXPECT_EQ(m[MainControl::Picture1], c.page);
    EXPECT_EQ(m[MainControl::pCnt], c.page);
    EXPECT_EQ(layout.shape.right, c.shape.right);
    EXPECT_EQ(layout.shape.bottom, c.shape.bottom);
  }
}

TEST(LayoutMainWindow, RunsTheStepsInOrderWithTheShapeAfterTheTitleFrame) {
  const MainLayout layout = LayoutMainWindow(15540, 9585, 500, 480, 15);
  const MainControl order[] = {MainControl::WebBForm,     MainControl::web_close,    MainControl::web_minmax,
                               MainControl::web_min,      MainControl::web_tool,     MainControl::WebuTab,
                               MainControl::GameSpaceBtn, MainControl::OtherUserBtn, MainControl::Picture1,
                               MainControl::pCnt};
  for (std::size_t i = 0; i < layout.steps.size(); ++i) EXPECT_EQ(layout.steps[i].control, order[i]) << i;
}

TEST(LayoutMainWindow, OnlyAStepWithANegativeSizeIsSkipped) {
  // 400 x 30 pixels: the strip and the page area would be negative.
  const MainLayout layout = LayoutMainWindow(6000, 450, 500, 480, 15);
  auto m = ByControl(layout);
  // The strip would be 6000 - 6900 = -900 wide and the page area 450 - 540 = -90 high.
  EXPECT_FALSE(m[MainControl::WebuTab].has_value());
  EXPECT_FALSE(m[MainControl::Picture1].has_value());
  EXPECT_FALSE(m[MainControl::pCnt].has_value());
  EXPECT_EQ(m[MainControl::web_close], (TwipsRect{5270, 15, 645, 270}));
  EXPECT_EQ(m[MainControl::OtherUserBtn], (TwipsRect{1150, 0, 1485, 330}));
  EXPECT_EQ(m[MainControl::WebBForm], (TwipsRect{0, 0, 6000, 500}));
}

TEST(LayoutMainWindow, TheShapeUsesTheScreensTwipsPerPixel) {
  // 120 dots per inch: 12 twips per pixel; 15540 / 12 = 1295.
  const MainLayout layout = LayoutMainWindow(15540, 9585, 500, 480, 12);
  EXPECT_EQ(layout.shape.right, 1296);
  EXPECT_EQ(layout.shape.bottom, 800);  // 798.75 rounds to 799
}

TEST(TwipsToPixels, RoundsHalvesToTheEvenNeighbour) {
  EXPECT_EQ(twips::ToPixels(15, 15), 1);
  // 22 / 15 is 1.47 and 23 / 15 is 1.53, either side of a half.
  EXPECT_EQ(twips::ToPixels(22, 15), 1);
  EXPECT_EQ(twips::ToPixels(23, 15), 2);
  EXPECT_EQ(twips::ToPixels(6, 12), 0);   // 0.5 -> 0
  EXPECT_EQ(twips::ToPixels(18, 12), 2);  // 1.5 -> 2
}

}  // namespace
}  // namespace brek
