/*
 * Holds the picture positions of both skins and draws skin parts and captions onto a canvas.
 * DrawSkinPart cuts source and target into up to nine pieces, so that corners keep their size
 * while edges and centre stretch. DrawCaption measures the text first and picks the centred or the
 * shortened form.
 */
#include "tabstrip/tab_paint.h"

#include "tabstrip/tab_error.h"

namespace brek {
namespace {

constexpr TabSkinRegions kFlatSkin{25, 122, 25, 1, 123, 245, 367, 379, 391, 403};
constexpr TabSkinRegions kRoundedSkin{28, 124, 26, 1, 125, 249, 373, 385, 397, 409};

}  // namespace

const TabSkinRegions& SkinRegionsOf(int style) {
  return style == 0 ? kFlatSkin : kRoundedSkin;
}

int DrawSkinPart(plat::Canvas& dst, const Rect& d, const plat::Surface& src, const Rect& s, int left, int top,
                 int right, int bottom, std::optional<Color> key) {
  const int w = d.Width();
  const int h = d.Height();
  const int sw = s.Width();
  const int sh = s.Height();
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return 0;
  const int x = d.left;
  const int y = d.top;
  const int sx = s.left;
  const int sy = s.top;
  // The pieces go straight to the target: a temporary buffer per call
  // would allocate on every repaint, and a filtered stretch would blend
  // key-coloured pixels into colours that no longer count as transparent.
  const plat::BlitOptions options{key, plat::StretchMode::Plain};
  // Empty pieces are skipped: a target 10 wide with side borders of 5 and 5 has no middle column
  // to draw.
  auto piece = [&](int dx, int dy, int dw, int dh, int px, int py, int pw, int ph) {
    if (dw > 0 && dh > 0 && pw > 0 && ph > 0)
      dst.Blit(XYWH(x + dx, y + dy, dw, dh), src, XYWH(px, py, pw, ph), options);
  };
  if (left <= 0 && top <= 0 && right <= 0 && bottom <= 0) {
    piece(0, 0, w, h, sx + left, sy + top, sw - right, sh - bottom);
    return 1;
  }
  // Corners are copied at their own size, edges stretch along one axis and the centre along both.
  // With side borders of 10, a source 122 wide drawn 200 wide stretches its middle from 102 to
  // 180.
  if (left > 0 && top > 0) piece(0, 0, left, top, sx, sy, left, top);
  if (right > 0 && top > 0) piece(w - right, 0, right, top, sx + sw - right, sy, right, top);
  if (left > 0 && bottom > 0) piece(0, h - bottom, left, bottom, sx, sy + sh - bottom, left, bottom);
  if (right > 0 && bottom > 0)
    piece(w - right, h - bottom, right, bottom, sx + sw - right, sy + sh - bottom, right, bottom);
  if (left > 0) piece(0, top, left, h - top - bottom, sx, sy + top, left, sh - top - bottom);
  if (right > 0)
    piece(w - right, top, right, h - top - bottom, sx + sw - right, sy + top, right, sh - top - bottom);
  if (top > 0) piece(left, 0, w - left - right, top, sx + left, sy, sw - left - right, top);
  if (bottom > 0)
    piece(left, h - bottom, w - left - right, bottom, sx + left, sy + sh - bottom, sw - left - right, bottom);
  piece(left, top, w - left - right, h - top - bottom, sx + left, sy + top, sw - left - right,
        sh - top - bottom);
  return 1;
}

void DrawCaption(plat::Canvas& canvas, std::string_view text, int x, int y, int w, int h,
                 const plat::FontSpec& font, Color color) {
  const Size extent = canvas.TextExtent(text, font);
  if (extent.cx > w) {
    // The offset y is added before rounding half to even, so it can decide a tie: h 25 and a text
    // height of 16 give 4.5, hence 4, at y = 0, but 5.5, hence 6, at y = 1.
    const int top = RoundHalfEven((h - extent.cy) / 2.0 + y);
    canvas.DrawText(text, XYWH(x, top, w, h), font, color, plat::kTextEndEllipsis);
  } else {
    canvas.DrawText(text, XYWH(x, y, w, h), font, color,
                    plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine);
  }
}

}  // namespace brek
