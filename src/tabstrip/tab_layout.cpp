#include "tabstrip/tab_layout.h"

#include "tabstrip/tab_error.h"
#include "tabstrip/tab_item.h"

namespace brek {
namespace {

constexpr TabStyleMetrics kFlat{25, 108, 14, 0, 24, 6, 12};
constexpr TabStyleMetrics kRounded{32, 200, 0, 5, 20, 7, 12};

// The lowest row that still belongs to the tabs, in both styles.
constexpr std::int32_t kHitBottom = 25;
// Points this close to the tab area's left edge belong to the first tab
// (a flat first tab's slanted edge lies left of its Left).
constexpr std::int32_t kFirstTabReach = 14;

}  // namespace

const TabStyleMetrics& MetricsOf(std::int32_t style) {
  return style == 0 ? kFlat : kRounded;
}

std::int32_t ComputeStandardWidth(const TabLayoutInput& in,
                                  const std::vector<std::shared_ptr<CTabItem>>& items) {
  const TabStyleMetrics& m = MetricsOf(in.style);
  const std::int64_t n = static_cast<std::int64_t>(items.size());
  std::int64_t k = 0;
  for (const auto& item : items)
    if (item->LockSize()) ++k;
  const std::int64_t area = static_cast<std::int64_t>(in.width) - in.left - in.right;
  // Flat tabs reserve the first tab's slanted edge; rounded tabs a gap each.
  const std::int64_t reserved = in.style == 0 ? 14 : 5 * n;
  const std::int32_t free = Checked32(area - m.fullWidth * k - reserved);
  std::int32_t s = m.fullWidth;
  if (n > k) s = RoundHalfEven(static_cast<double>(free) / static_cast<double>(n - k));
  return s > m.fullWidth ? m.fullWidth : s;
}

void LayoutItems(const TabLayoutInput& in, std::int32_t standardWidth,
                 const std::vector<std::shared_ptr<CTabItem>>& items) {
  const TabStyleMetrics& m = MetricsOf(in.style);
  std::int32_t x = m.firstLeft;
  for (const auto& item : items) {
    const std::int32_t w = item->LockSize() ? m.fullWidth : standardWidth;
    item->SetLayout(x, w);
    x = Checked32(static_cast<std::int64_t>(x) + w + m.gap);
  }
}

HitResult HitTest(const TabLayoutInput& in, const std::vector<std::shared_ptr<CTabItem>>& items,
                  std::int32_t x, std::int32_t y) {
  HitResult hit;
  if (x < 0 || x > in.width || y < 0 || y > kHitBottom) return hit;
  if (static_cast<std::int64_t>(x) > static_cast<std::int64_t>(in.width) - in.right || x < in.left) {
    hit.index = kHitMargin;
    return hit;
  }
  hit.index = kHitNoTab;
  if (items.empty()) return hit;
  const std::int64_t u = static_cast<std::int64_t>(x) - in.left;
  if (u <= kFirstTabReach) {
    hit.index = 0;
    return hit;
  }
  const TabStyleMetrics& m = MetricsOf(in.style);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const CTabItem& item = *items[i];
    const std::int64_t left = item.Left();
    const std::int64_t right = left + item.Width();
    if (u < left || u > right) continue;
    hit.index = static_cast<std::int32_t>(i);
    // The close rectangle includes its right and bottom edges.
    const std::int64_t closeLeft = right - m.closeFromRight;
    hit.overClose = !item.HideButton() && u >= closeLeft && u <= closeLeft + m.closeSize && y >= m.closeTop &&
                    y <= m.closeTop + m.closeSize;
    return hit;
  }
  return hit;
}

}  // namespace brek
