#pragma once
// The shape of a window or control made from a picture: the pixels that stay
// visible, as runs one pixel high. Both backends build their native regions
// (a cairo region, an HRGN) from these runs; which pixel counts as visible
// (alpha above zero, not the key colour) is the caller's.
#include <functional>
#include <vector>

#include "platform/types.h"

namespace brek {

// Row by row from the top, each row left to right: the runs of consecutive
// pixels of the size x size picture for which visible(x, y) holds, each as
// the rectangle (start, y)-(end, y + 1).
std::vector<Rect> ShapeRuns(Size size, const std::function<bool(int x, int y)>& visible);

}  // namespace brek
