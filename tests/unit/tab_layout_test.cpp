// Tab widths and positions in both styles, and the mapping of points to
// tabs and close buttons.
#include "tabstrip/tab_layout.h"

#include <gtest/gtest.h>

#include "tabstrip/tab_error.h"
#include "tabstrip/tab_item.h"

namespace brek {
namespace {

// Builds items without a strip, the unlocked ones first and the locked ones after them. Tests rely
// on that order: with 10 and 5, index 10 is the first locked tab.
std::vector<std::shared_ptr<CTabItem>> MakeTabs(int unlocked, int locked = 0) {
  std::vector<std::shared_ptr<CTabItem>> items;
  for (int i = 0; i < unlocked + locked; ++i) {
    items.push_back(std::make_shared<CTabItem>());
    items.back()->SetLockSize(i >= unlocked);
  }
  return items;
}

// With A = width - left - right, flat tabs share A - 14 less 108 for each locked tab, up to 108
// each: (499 - 14) / 10 = 48.5, rounded to 48. Rounded tabs get A / n - 5, up to 200: 671 / 4 - 5
// = 162.75, rounded to 163. With no unlocked tab there is nothing to divide by and the full width
// is given. There is no lower limit: (485 - 5 * 108) / 10 = -5.5 gives -6.
TEST(TabLayout, StandardWidthFollowsTheFreeSpace) {
  struct Case {
    const char* what;
    std::int32_t style, width, left, right;
    int unlocked, locked;
    std::int32_t expected;
  } cases[] = {
      {"flat, no tabs", 0, 600, 40, 0, 0, 0, 108},
      {"rounded, no tabs", 1, 600, 40, 0, 0, 0, 200},
      {"flat A=499, ten tabs: 48.5 -> 48", 0, 539, 40, 0, 10, 0, 48},
      {"flat A=509, ten tabs: 49.5 -> 50", 0, 549, 40, 0, 10, 0, 50},
      {"flat A=509 with right margin", 0, 569, 40, 20, 10, 0, 50},
      {"rounded A=671, three tabs capped", 1, 711, 40, 0, 3, 0, 200},
      {"rounded A=671, four tabs: 162.75", 1, 711, 40, 0, 4, 0, 163},
      {"rounded A=671, six tabs: 106.83", 1, 711, 40, 0, 6, 0, 107},
      {"flat, all locked", 0, 300, 40, 0, 0, 5, 108},
      {"rounded, all locked", 1, 300, 40, 0, 0, 5, 200},
      {"flat, locked tabs take their share first", 0, 539, 40, 0, 2, 2, 108},
      {"flat, down to zero", 0, 539, 40, 0, 1000, 0, 0},
      {"flat, negative: -5.5 -> -6", 0, 539, 40, 0, 10, 5, -6},
      {"rounded, negative: -1.645 -> -2", 1, 711, 40, 0, 200, 0, -2},
      {"flat, strip narrower than its margins", 0, 20, 40, 0, 2, 0, -17},
  };
  for (const Case& c : cases) {
    const auto items = MakeTabs(c.unlocked, c.locked);
    EXPECT_EQ(ComputeStandardWidth({c.style, c.width, c.left, c.right}, items), c.expected) << c.what;
  }
}

// Flat tabs start at 14 and each begins where the last one ended; rounded ones start at 0 with 5
// pixels between, so 0 + 163 + 5 = 168. A locked tab takes the full width of its style whatever
// the standard. A negative width moves the next tab to the left: 14 - 6 = 8, then 2.
TEST(TabLayout, TabsFollowEachOtherFromTheFirstLeftEdge) {
  struct Case {
    const char* what;
    std::int32_t style;
    std::int32_t standard;
    std::vector<bool> locked;
    std::vector<std::pair<std::int32_t, std::int32_t>> expected;  // Left, Width
  } cases[] = {
      {"flat tabs touch", 0, 48, {false, false, false}, {{14, 48}, {62, 48}, {110, 48}}},
      {"flat locked tab is full width", 0, 48, {false, true, false}, {{14, 48}, {62, 108}, {170, 48}}},
      {"rounded tabs keep a gap", 1, 163, {false, false, false}, {{0, 163}, {168, 163}, {336, 163}}},
      {"rounded locked tab", 1, 107, {true, false}, {{0, 200}, {205, 107}}},
      {"negative widths still laid out", 0, -6, {false, false, true}, {{14, -6}, {8, -6}, {2, 108}}},
  };
  for (const Case& c : cases) {
    std::vector<std::shared_ptr<CTabItem>> items;
    for (bool lock : c.locked) {
      items.push_back(std::make_shared<CTabItem>());
      items.back()->SetLockSize(lock);
    }
    // The standard width is passed in and not worked out again, so these cases test placement
    // alone.
    LayoutItems({c.style, 600, 40, 0}, c.standard, items);
    std::vector<std::pair<std::int32_t, std::int32_t>> got;
    got.reserve(items.size());
    for (const auto& item : items) got.emplace_back(item->Left(), item->Width());
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// Flat strip, W = 600, L = 40; three 108-pixel tabs at Left 14, 122, 230
// (strip x 54..162, 162..270, 270..378), tab 1 without a close button:
//
//   x: 0    40 54      162      270      378            580  600
//      |marg|  [ tab 0 ][ tab 1  ][ tab 2 ]    (no tab)   |R=20|
struct HitCase {
  const char* what;
  // Strip coordinates with the margins included; the left margin is taken off to get the u that is
  // compared with Left.
  std::int32_t x, y;
  HitResult expected;
};

// Lays out fresh tabs as the strip would and checks each point against them. With hideButtonOf at
// -1 every tab keeps its close button.
void CheckHits(std::int32_t style, std::int32_t width, std::int32_t right, int tabs,
               const std::vector<HitCase>& cases, int hideButtonOf = -1) {
  const TabLayoutInput in{style, width, 40, right};
  auto items = MakeTabs(tabs);
  if (hideButtonOf >= 0) items[static_cast<std::size_t>(hideButtonOf)]->SetHideButton(true);
  // The width has to be known before the tabs are placed, and HitTest reads the positions stored
  // in the items, so it must come last.
  LayoutItems(in, ComputeStandardWidth(in, items), items);
  for (const HitCase& c : cases) {
    const HitResult got = HitTest(in, items, c.x, c.y);
    EXPECT_EQ(got.index, c.expected.index) << c.what;
    EXPECT_EQ(got.overClose, c.expected.overClose) << c.what;
  }
}

TEST(TabHitTest, FlatStrip) {
  // With R = 20 the tab area is x 40..580, both ends included. A flat tab owns its right edge but
  // not its left: x = 162 is u = 122 = 14 + 108 and still tab 0. Tab 0 also takes everything from
  // u = 0 to 14. A close button includes both its corners, 138..150 across and 6..18 down.
  CheckHits(0, 600, 20, 3,
            {
                {"left of the strip", -1, 10, {kHitOutside, false}},
                {"right of the strip", 601, 10, {kHitOutside, false}},
                {"above", 100, -1, {kHitOutside, false}},
                {"row 25 is inside", 100, 25, {0, false}},
                {"row 26 is outside", 100, 26, {kHitOutside, false}},
                {"left margin", 39, 10, {kHitMargin, false}},
                {"x = L is tab 0", 40, 10, {0, false}},
                {"slanted edge of tab 0 (u = 14)", 54, 10, {0, false}},
                {"boundary belongs to the left tab", 162, 10, {0, false}},
                {"just right of the boundary", 163, 10, {1, false}},
                {"x = W - R is still tab area", 580, 10, {kHitNoTab, false}},
                {"x = W - R + 1 is the margin", 581, 10, {kHitMargin, false}},
                {"empty tab area", 400, 10, {kHitNoTab, false}},
                {"close: top-left corner", 138, 6, {0, true}},
                {"close: bottom-right corner (one past the glyph)", 150, 18, {0, true}},
                {"close: one right of it", 151, 10, {0, false}},
                {"close: one left of it", 137, 10, {0, false}},
                {"close: one above", 140, 5, {0, false}},
                {"close: one below", 140, 19, {0, false}},
                {"tab 1 has no close button", 246, 10, {1, false}},
                {"tab 2 close", 360, 12, {2, true}},
            },
            1);
}

TEST(TabHitTest, FlatStripWithoutRightMargin) {
  // Without a right margin the tab area reaches to W itself, so x = 600 gives no tab rather than
  // the margin, and only 601 is outside.
  CheckHits(0, 600, 0, 3,
            {
                {"x = W is in the tab area", 600, 10, {kHitNoTab, false}},
                {"x = W + 1 is outside", 601, 10, {kHitOutside, false}},
            });
}

// Rounded strip, W = 711, L = 40: three 200-pixel tabs at Left 0, 205, 410.
TEST(TabHitTest, RoundedStrip) {
  // Here a tab owns both its edges: tab 0 covers x 40..240, and tab 1 starts at 40 + 205 = 245.
  // Points in the gap between give no tab instead of going to a neighbour. The close button lies
  // one row lower than in the flat style, at 7..19.
  CheckHits(1, 711, 0, 3,
            {
                {"tab 0", 100, 10, {0, false}},
                {"right edge of tab 0", 240, 10, {0, false}},
                {"gap after tab 0", 242, 10, {kHitNoTab, false}},
                {"last pixel of the gap", 244, 10, {kHitNoTab, false}},
                {"left edge of tab 1", 245, 10, {1, false}},
                {"close of tab 0, top-left", 220, 7, {0, true}},
                {"close of tab 0, bottom-right", 232, 19, {0, true}},
                {"above the rounded close", 225, 6, {0, false}},
                {"rows below 25 are outside", 100, 28, {kHitOutside, false}},
                {"row 25", 100, 25, {0, false}},
            });
}

TEST(TabHitTest, EdgeCasesOfTheTabSet) {
  const TabLayoutInput in{0, 600, 40, 0};
  const std::vector<std::shared_ptr<CTabItem>> none;
  EXPECT_EQ(HitTest(in, none, 45, 10).index, kHitNoTab) << "no tabs: u <= 14 also gives -1";
  EXPECT_EQ(HitTest(in, none, 200, 10).index, kHitNoTab);

  // Ten unlocked and five locked tabs do not fit into 539 pixels, so the unlocked ones get the
  // width -6.
  auto narrow = MakeTabs(10, 5);
  const TabLayoutInput small{0, 539, 40, 0};
  LayoutItems(small, ComputeStandardWidth(small, narrow), narrow);
  EXPECT_EQ(HitTest(small, narrow, 50, 10).index, 0) << "u <= 14 still hits tab 0";
  // Negative-width tabs are never hit; the locked tabs after them are.
  EXPECT_EQ(narrow[0]->Width(), -6);
  // The ten negative widths move the first locked tab to Left = 14 - 60 = -46. It ends at -46 +
  // 108 = 62, so u = 20 falls inside it, and its index is 10.
  EXPECT_EQ(HitTest(small, narrow, 40 + 20, 10).index, 10);
}

// The free space is 2147483647 + 2147483647 = 4294967294, which no 32-bit integer holds. It must
// be reported as a TabError and not wrap round to a small width.
TEST(TabLayout, OverflowRaisesTheOverflowError) {
  auto items = MakeTabs(1);
  try {
    // A wider than 32 bits: ordinary widths never get there.
    ComputeStandardWidth({0, 2147483647, -2147483647, 0}, items);
    FAIL() << "no overflow";
  } catch (const TabError& e) {
    EXPECT_EQ(e.Number(), TabError::kOverflow);
  }
}

TEST(TabRounding, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, std::int32_t> cases[] = {{2.5, 2},   {3.5, 4},  {-2.5, -2}, {-3.5, -4}, {48.5, 48},
                                                   {49.5, 50}, {0.49, 0}, {-0.5, 0},  {7.51, 8}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(RoundHalfEven(value), expected) << value;
}

}  // namespace
}  // namespace brek
