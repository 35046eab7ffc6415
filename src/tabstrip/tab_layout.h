#pragma once
// Positions and widths of the tabs, and the mapping of a mouse position to
// a tab and its close button. All lengths are pixels; a tab's Left is
// measured from the tab area's left edge (x = TabLeftSize).
#include <cstdint>
#include <memory>
#include <vector>

namespace brek {

class CTabItem;

// The two styles' constants. Style 0 is flat, any other value rounded.
struct TabStyleMetrics {
  int stripHeight;     // 25 or 32
  int fullWidth;       // locked tabs, and the most any tab gets
  int firstLeft;       // Left of tab 0
  int gap;             // after each tab
  int closeFromRight;  // the close button's left edge is Left + Width - this
  int closeTop;
  int closeSize;  // the glyph is closeSize square
};
const TabStyleMetrics& MetricsOf(std::int32_t style);

// Hit-test codes besides tab positions.
inline constexpr std::int32_t kHitNoTab = -1;
inline constexpr std::int32_t kHitMargin = -2;
inline constexpr std::int32_t kHitOutside = -3;

struct TabLayoutInput {
  std::int32_t style = 0;
  std::int32_t width = 0;  // W, the strip's inner width
  std::int32_t left = 40;  // L
  std::int32_t right = 0;  // R
};

// The width of every unlocked tab. No lower bound: it may be 0 or negative.
std::int32_t ComputeStandardWidth(const TabLayoutInput& in,
                                  const std::vector<std::shared_ptr<CTabItem>>& items);
// Writes Left and Width of every item.
void LayoutItems(const TabLayoutInput& in, std::int32_t standardWidth,
                 const std::vector<std::shared_ptr<CTabItem>>& items);

struct HitResult {
  std::int32_t index = kHitOutside;
  bool overClose = false;
  friend bool operator==(const HitResult&, const HitResult&) = default;
};
HitResult HitTest(const TabLayoutInput& in, const std::vector<std::shared_ptr<CTabItem>>& items,
                  std::int32_t x, std::int32_t y);

}  // namespace brek
