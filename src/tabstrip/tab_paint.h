#pragma once
// Drawing helpers of the tab strip and the regions of its two skin bitmaps
// (106 flat, 107 rounded; RGB(255, 0, 255) is transparent).
#include <optional>
#include <string_view>

#include "platform/canvas.h"

namespace brek {

inline constexpr int kFlatSkinId = 106;
inline constexpr int kRoundedSkinId = 107;

// Where the pictures of one style lie in its skin bitmap (x of each picture,
// all starting at y = 0).
struct TabSkinRegions {
  int backgroundRows;  // height of the background column at x = 0
  int tabWidth, tabHeight;
  int tabNormalX, tabHoverX, tabSelectedX;
  int closeSelectedX, closeNormalX, closeHotX, closePressedX;
};
const TabSkinRegions& SkinRegionsOf(int style);

// Draws src's rectangle s onto d keeping the borders (left, top, right,
// bottom) unstretched and stretching the rest, straight onto the target and
// leaving out the key colour. Returns 0 without drawing when a side of d or
// s is 0 or less, else 1.
int DrawSkinPart(plat::Canvas& dst, const Rect& d, const plat::Surface& src, const Rect& s, int left, int top,
                 int right, int bottom, std::optional<Color> key);

// One caption in (x, y, w, h): centred on one line when it fits the width,
// else left-aligned, centred vertically by hand and cut with an ellipsis.
void DrawCaption(plat::Canvas& canvas, std::string_view text, int x, int y, int w, int h,
                 const plat::FontSpec& font, Color color);

// Rectangle from x, y, width and height.
constexpr Rect XYWH(int x, int y, int w, int h) {
  return Rect{x, y, x + w, y + h};
}

}  // namespace brek
