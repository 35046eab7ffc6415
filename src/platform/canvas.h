#pragma once
// The drawing surface the portable controls paint on: filled and framed
// rectangles, lines, copies of bitmaps (stretched, optionally leaving out a
// key colour), text in a font described by value, clipping, and off-screen
// buffers. All coordinates are pixels; rectangles are right/bottom exclusive.
//
// Each backend implements it over its own graphics (GDI on Windows, cairo and
// pango on Linux). A backend only copies between surfaces of its own kind;
// a copy from a foreign surface draws nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/types.h"

namespace brek::plat {

// The colour that skin bitmaps use for their transparent pixels.
inline constexpr Color kKeyColor = Rgb(255, 0, 255);

// A font described by value. An empty face means the system's default GUI
// font (its face and size); a size of 0 keeps the face's default size.
struct FontSpec {
  std::string face;
  int pointSize = 0;
  int weight = 400;  // 100 thin ... 400 normal ... 700 bold ... 900
  bool italic = false;
  bool underline = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// Text layout flags for Canvas::DrawText, combinable with |.
enum TextFormat : unsigned {
  kTextLeft = 0,           // left-aligned, from the top of the rectangle
  kTextCenter = 1u << 0,   // centred horizontally
  kTextVCenter = 1u << 1,  // centred vertically (single line only)
  kTextSingleLine = 1u << 2,
  kTextEndEllipsis = 1u << 3,  // cut with "..." where it does not fit the width
};

// How a copy of a different size is scaled.
enum class StretchMode {
  Plain,   // pixels are repeated or dropped (the system's default mode)
  Smooth,  // filtered (halftone / bilinear)
};

struct BlitOptions {
  std::optional<Color> key;  // pixels of this colour in the source are left out
  StretchMode stretch = StretchMode::Plain;
};

// Anything whose pixels can be copied from: a loaded bitmap or a canvas.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual Size GetSize() const = 0;
};

// A bitmap loaded from the program's resources.
class Image : public Surface {};

class Canvas : public Surface {
 public:
  virtual void FillRect(const Rect& r, Color c) = 0;
  // A one-pixel outline just inside r.
  virtual void FrameRect(const Rect& r, Color c) = 0;
  // A one-pixel line from `from` up to, but not including, `to`.
  virtual void DrawLine(Point from, Point to, Color c) = 0;

  // Copies srcRect of src onto dst, stretching when the sizes differ.
  // Empty rectangles draw nothing.
  virtual void Blit(const Rect& dst, const Surface& src, const Rect& srcRect,
                    const BlitOptions& options = {}) = 0;

  // Draws UTF-8 text in r with a transparent background, laid out by
  // `format` (TextFormat flags). Text is clipped to r only when it is cut
  // with an ellipsis.
  virtual void DrawText(std::string_view utf8, const Rect& r, const FontSpec& font, Color color,
                        unsigned format) = 0;
  // Width and height of one line of text in the font.
  virtual Size TextExtent(std::string_view utf8, const FontSpec& font) = 0;

  // Drops what the canvas keeps of texts it has drawn (a backend may keep
  // them laid out for the next copy): called when those texts are gone, such
  // as the caption of a closed tab. The next draw lays a text out again.
  virtual void ForgetTexts() {}

  // Limits all later drawing to r; nothing limits it after SetClip({}).
  virtual void SetClip(const std::optional<Rect>& r) = 0;

  // The dotted keyboard-focus outline just inside r, drawn by inverting the
  // pixels (drawing it twice removes it). A canvas without its own form
  // draws a dotted black outline.
  virtual void DrawFocusRect(const Rect& r);
};

// Creates off-screen buffers and loads bitmaps; one per backend.
class Graphics {
 public:
  virtual ~Graphics() = default;
  // A screen-compatible off-screen canvas of the size, black at first.
  // Never null; a size with a zero or negative side gives an empty canvas.
  // Throws std::runtime_error naming the failed call when the system
  // cannot provide the buffer.
  virtual std::unique_ptr<Canvas> CreateBuffer(Size size) = 0;
  // The "BITMAP" resource with the id, or null when the program has none.
  virtual std::unique_ptr<Image> LoadBitmapResource(int id) = 0;
  // The "PNG" resource with the id, kept with its alpha channel (copies
  // blend it over the target), or null when the program has none.
  virtual std::unique_ptr<Image> LoadPngResource(int id) = 0;
};

// Keeps a window's persistent canvas at the window's size: a new buffer of
// `size` filled with `back`, with the old content copied to its top left.
// False, and nothing done, when the canvas already has that size.
inline bool FitCanvas(Graphics& graphics, std::unique_ptr<Canvas>& canvas, Size size, Color back) {
  if (canvas && canvas->GetSize() == size) return false;
  std::unique_ptr<Canvas> next = graphics.CreateBuffer(size);
  next->FillRect({0, 0, size.cx, size.cy}, back);
  if (canvas) {
    const Size old = canvas->GetSize();
    next->Blit({0, 0, old.cx, old.cy}, *canvas, {0, 0, old.cx, old.cy});
  }
  canvas = std::move(next);
  return true;
}

inline void Canvas::DrawFocusRect(const Rect& r) {
  for (int x = r.left; x < r.right; x += 2) {
    FillRect({x, r.top, x + 1, r.top + 1}, 0);
    FillRect({x, r.bottom - 1, x + 1, r.bottom}, 0);
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    FillRect({r.left, y, r.left + 1, y + 1}, 0);
    FillRect({r.right - 1, y, r.right, y + 1}, 0);
  }
}

}  // namespace brek::plat
