// The runs of visible pixels that window and control shapes are made from.
#include "controls/shape_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brek {
namespace {

// '#' is a visible pixel.
std::vector<Rect> RunsOf(const std::vector<std::string>& picture) {
  // The width is taken from the first row, so the rows of a picture must all be equally long. An
  // empty picture has no first row and becomes 0 x 0.
  const Size size{picture.empty() ? 0 : static_cast<int>(picture[0].size()),
                  static_cast<int>(picture.size())};
  return ShapeRuns(size, [&](int x, int y) {
    return picture[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
  });
}

TEST(ShapeRuns, EachRowGivesItsRunsFromLeftToRight) {
  // Each run is a rectangle one pixel high whose right and bottom lie just past it: the last '#'
  // of "#..#" gives {3,0,4,1}. Equal runs in neighbouring rows are not joined, so "###" twice
  // gives two rectangles.
  struct Case {
    const char* name;
    std::vector<std::string> picture;
    std::vector<Rect> runs;
  } cases[] = {
      {"empty picture", {}, {}},
      {"nothing visible", {"....", "...."}, {}},
      {"all visible", {"###", "###"}, {{0, 0, 3, 1}, {0, 1, 3, 2}}},
      {"runs touching both edges",
       {"#..#", ".##.", "#.#."},
       {{0, 0, 1, 1}, {3, 0, 4, 1}, {1, 1, 3, 2}, {0, 2, 1, 3}, {2, 2, 3, 3}}},
      {"rounded corners", {".####.", "######", ".####."}, {{1, 0, 5, 1}, {0, 1, 6, 2}, {1, 2, 5, 3}}},
      {"an empty row between", {"##", "..", ".#"}, {{0, 0, 2, 1}, {1, 2, 2, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(RunsOf(c.picture), c.runs) << c.name;
}

TEST(ShapeRuns, EveryPixelIsAskedAndNoneOutsideThePicture) {
  const Size size{5, 3};
  std::vector<int> asked(15, 0);
  bool outside = false;
  ShapeRuns(size, [&](int x, int y) {
    if (x < 0 || y < 0 || x >= size.cx || y >= size.cy) {
      outside = true;
      return false;
    }
    ++asked[static_cast<std::size_t>(y * size.cx + x)];
    return (x + y) % 2 == 0;
  });
  EXPECT_FALSE(outside);
  // At least once is enough; asking for a pixel again is allowed. Pixel (4,2) is counted at 2 * 5
  // + 4 = 14, the last entry.
  for (int n : asked) EXPECT_GE(n, 1);
}

}  // namespace
}  // namespace brek
