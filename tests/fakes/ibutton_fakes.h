/*
 * Drawing calls become values in one ordered list, and what a control asks of its host lands in a
 * plain log struct, so a test can compare both after the fact. Each site holds only a reference to
 * its log, which the test creates first and keeps alive longer than the site. The log also owns
 * the graphics that the site hands out, so buffers made there are recording canvases too.
 * SurfaceOf then leads from a control back to the canvas it drew on.
 */
#pragma once
// A recording canvas and fake hosts for the skinned button and title frame:
// every drawing call is kept, so tests check the paint recipe in pixels.
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "controls/bform.h"
#include "controls/ibutton.h"
#include "fakes/fake_frame.h"
#include "platform/canvas.h"

namespace brek::test {

// A picture with a name, to see which one a copy came from.
class NamedImage : public plat::Image {
 public:
  NamedImage(std::string n, Size s) : name(std::move(n)), size(s) {}
  Size GetSize() const override { return size; }
  std::string name;
  Size size;
};

struct FillOp {
  Rect r;
  Color c;
};
struct BlitOp {
  Rect dst;
  // Not owned: once the source surface is gone, this is good for no more than telling copies
  // apart.
  const plat::Surface* src;
  Rect srcRect;
};
struct TextOp {
  std::string text;
  Rect r;
  plat::FontSpec font;
  Color color;
};
struct FocusOp {
  Rect r;
};
using CanvasOp = std::variant<FillOp, BlitOp, TextOp, FocusOp>;

class RecordingCanvas : public plat::Canvas {
 public:
  explicit RecordingCanvas(Size s) : size(s) {}
  Size GetSize() const override { return size; }
  void FillRect(const Rect& r, Color c) override { ops.push_back(FillOp{r, c}); }
  // Frames and lines, like clips below, leave no entry in ops, so a test cannot tell whether they
  // were asked for.
  void FrameRect(const Rect&, Color) override {}
  void DrawLine(Point, Point, Color) override {}
  void Blit(const Rect& dst, const plat::Surface& src, const Rect& srcRect,
            const plat::BlitOptions& = {}) override {
    ops.push_back(BlitOp{dst, &src, srcRect});
  }
  void DrawText(std::string_view t, const Rect& r, const plat::FontSpec& f, Color c, unsigned) override {
    // The text is copied because the view may end with the call.
    ops.push_back(TextOp{std::string(t), r, f, c});
  }
  // Each code point is 6 x 12 pixels.
  Size TextExtent(std::string_view t, const plat::FontSpec&) override {
    int n = 0;
    // UTF-8 continuation bytes (10xxxxxx) are skipped: "né" is the bytes 6E C3 A9, of which A9
    // does not count, so n is 2 and the width 12. Empty text is 0 wide but still 12 high.
    for (unsigned char ch : t) n += (ch & 0xC0) != 0x80;
    return {6 * n, 12};
  }
  void SetClip(const std::optional<Rect>&) override {}
  void DrawFocusRect(const Rect& r) override { ops.push_back(FocusOp{r}); }

  template <typename T>
  std::vector<T> All() const {
    // Copies of one kind of op, in drawing order; the order between different kinds shows only in
    // ops.
    std::vector<T> out;
    for (const auto& op : ops)
      if (const auto* p = std::get_if<T>(&op)) out.push_back(*p);
    return out;
  }

  Size size;
  std::vector<CanvasOp> ops;
};

class RecordingGraphics : public plat::Graphics {
 public:
  std::unique_ptr<plat::Canvas> CreateBuffer(Size s) override {
    ++buffers;
    return std::make_unique<RecordingCanvas>(s);
  }
  std::unique_ptr<plat::Image> LoadBitmapResource(int id) override {
    // The first entry with the id wins. The list starts empty, so every load yields null until a
    // test adds sizes.
    for (const auto& [bid, size] : bitmaps)
      if (bid == id) return std::make_unique<NamedImage>("BITMAP " + std::to_string(id), size);
    return nullptr;
  }
  std::vector<std::pair<int, Size>> bitmaps;
  int buffers = 0;
  std::unique_ptr<plat::Image> LoadPngResource(int) override { return nullptr; }
};

class FakeLoader : public PictureLoader {
 public:
  ControlPicture LoadPicture(std::string_view type, int id) override {
    loads.push_back(PictureResourceName(type, id));
    return {std::make_shared<NamedImage>(PictureResourceName(type, id), size), PictureResourceName(type, id)};
  }
  // Used for whatever is loaded next, regardless of type and id; images already handed out keep
  // their size.
  Size size{72, 18};
  std::vector<std::string> loads;
};

// What the button asked of its host.
struct ButtonHostLog {
  // Set by the test and only read by the site; most other fields go the opposite way.
  bool mouseOver = false;
  bool timer = false;
  std::vector<SystemCursor> cursors;
  Size sizePixels;
  Point positionPixels;
  bool enabled = true;
  int surfaceChanges = 0;
  std::vector<std::string> changed;
  const plat::Surface* mask = nullptr;
  RecordingGraphics graphics;
  FakeScreen screen;
};

class FakeButtonSite : public iButtonSite {
 public:
  explicit FakeButtonSite(ButtonHostLog& log) : m(log) {}
  WindowHandle Handle() const override { return 0x1234; }
  bool IsMouseOver() const override { return m.mouseOver; }
  void SetCursor(SystemCursor c) override { m.cursors.push_back(c); }
  void EnableHoverTimer(bool on) override { m.timer = on; }
  void SizeChanged(Size px) override { m.sizePixels = px; }
  void PositionChanged(Point px) override { m.positionPixels = px; }
  void EnabledChanged(bool on) override { m.enabled = on; }
  void SurfaceChanged() override { ++m.surfaceChanges; }
  void PropertyChanged(std::string_view name) override { m.changed.emplace_back(name); }
  plat::Graphics& Graphics() override { return m.graphics; }
  const plat::Screen& Screen() const override { return m.screen; }
  void SetMaskPicture(const plat::Surface* p) override { m.mask = p; }

 private:
  ButtonHostLog& m;
};

// The image is named "strip" whatever resource is given; the two names are independent.
inline ControlPicture Strip(int w, int h, std::string resource = "BITMAP 101") {
  return {std::make_shared<NamedImage>("strip", Size{w, h}), std::move(resource)};
}

}  // namespace brek::test

namespace brek::test {

struct FrameHostLog {
  std::vector<SystemCursor> cursors;
  std::vector<WindowHandle> drags;
  std::function<void()> pendingDragEnd;  // the drag is "in progress" until called
  Size sizePixels;
  Point positionPixels;
  int surfaceChanges = 0;
  std::vector<std::string> changed;
  RecordingGraphics graphics;
};

class FakeFrameSite : public BFormSite {
 public:
  explicit FakeFrameSite(FrameHostLog& log) : m(log) {}
  WindowHandle Handle() const override { return 0x4321; }
  void SetCursor(SystemCursor c) override { m.cursors.push_back(c); }
  void MoveWindowByDrag(WindowHandle w, std::function<void()> ended) override {
    m.drags.push_back(w);
    // Returns at once without calling ended; the test ends the drag by calling pendingDragEnd. A
    // second drag before that replaces the first callback, while drags keeps both windows.
    m.pendingDragEnd = std::move(ended);
  }
  void SizeChanged(Size px) override { m.sizePixels = px; }
  void PositionChanged(Point px) override { m.positionPixels = px; }
  void SurfaceChanged() override { ++m.surfaceChanges; }
  void PropertyChanged(std::string_view name) override { m.changed.emplace_back(name); }
  plat::Graphics& Graphics() override { return m.graphics; }

 private:
  FrameHostLog& m;
};

// The surface a control draws on, for inspection.
template <typename Control>
RecordingCanvas& SurfaceOf(const Control& c) {
  // Throws std::bad_cast if the control's image is not a RecordingCanvas. Constness is dropped so
  // that a test can clear ops between paints.
  return const_cast<RecordingCanvas&>(dynamic_cast<const RecordingCanvas&>(c.Image()));
}

}  // namespace brek::test
