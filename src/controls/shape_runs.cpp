/*
 * Scans a picture row by row, joining neighbouring visible pixels into rectangles.
 */
#include "controls/shape_runs.h"

namespace brek {

std::vector<Rect> ShapeRuns(Size size, const std::function<bool(int x, int y)>& visible) {
  std::vector<Rect> runs;
  for (int y = 0; y < size.cy; ++y) {
    for (int x = 0; x < size.cx;) {
      while (x < size.cx && !visible(x, y)) ++x;
      const int start = x;
      while (x < size.cx && visible(x, y)) ++x;
      // Hidden pixels at a row's end leave an empty run, which is dropped.
      if (x > start) runs.push_back({start, y, x, y + 1});
    }
  }
  return runs;
}

}  // namespace brek
