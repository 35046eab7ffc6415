#pragma once
// A canvas that records every drawing call, with named surfaces, and the
// Graphics that hands such canvases out; for checking paint recipes.
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace brek::tabtest {

struct CanvasOp {
  enum class Kind { Fill, Frame, Line, Blit, Text, Clip };
  Kind kind = Kind::Fill;
  Rect dst;
  std::string source;  // name of the surface copied from
  Rect src;
  std::optional<Color> key;
  plat::StretchMode stretch = plat::StretchMode::Plain;
  std::string text;
  plat::FontSpec font;
  Color color = 0;
  unsigned format = 0;
  std::optional<Rect> clip;
};

class Named {
 public:
  explicit Named(std::string name) : m_name(std::move(name)) {}
  virtual ~Named() = default;
  const std::string& Name() const { return m_name; }

 private:
  std::string m_name;
};

class RecordingImage final : public plat::Image, public Named {
 public:
  RecordingImage(std::string name, Size size) : Named(std::move(name)), m_size(size) {}
  Size GetSize() const override { return m_size; }

 private:
  Size m_size;
};

class RecordingCanvas final : public plat::Canvas, public Named {
 public:
  // Text metrics of the fake: charWidth pixels per byte, one line high.
  static constexpr int kCharWidth = 6;
  static constexpr int kLineHeight = 13;

  RecordingCanvas(std::string name, Size size) : Named(std::move(name)), m_size(size) {}
  ~RecordingCanvas() override {
    if (onDestroy) onDestroy(this);
  }
  std::function<void(RecordingCanvas*)> onDestroy;

  Size GetSize() const override { return m_size; }
  void FillRect(const Rect& r, Color c) override { Push({CanvasOp::Kind::Fill, r}).color = c; }
  void FrameRect(const Rect& r, Color c) override { Push({CanvasOp::Kind::Frame, r}).color = c; }
  void DrawLine(Point from, Point to, Color c) override {
    Push({CanvasOp::Kind::Line, Rect{from.x, from.y, to.x, to.y}}).color = c;
  }
  void Blit(const Rect& dst, const plat::Surface& src, const Rect& srcRect,
            const plat::BlitOptions& options = {}) override {
    CanvasOp& op = Push({CanvasOp::Kind::Blit, dst});
    const auto* named = dynamic_cast<const Named*>(&src);
    op.source = named ? named->Name() : "?";
    op.src = srcRect;
    op.key = options.key;
    op.stretch = options.stretch;
  }
  void DrawText(std::string_view utf8, const Rect& r, const plat::FontSpec& font, Color color,
                unsigned format) override {
    CanvasOp& op = Push({CanvasOp::Kind::Text, r});
    op.text = std::string(utf8);
    op.font = font;
    op.color = color;
    op.format = format;
  }
  Size TextExtent(std::string_view utf8, const plat::FontSpec&) override {
    return {static_cast<int>(utf8.size()) * kCharWidth, kLineHeight};
  }
  void SetClip(const std::optional<Rect>& r) override { Push({CanvasOp::Kind::Clip}).clip = r; }

  std::vector<CanvasOp> ops;

  std::vector<CanvasOp> OpsOf(CanvasOp::Kind kind) const {
    std::vector<CanvasOp> out;
    std::copy_if(ops.begin(), ops.end(), std::back_inserter(out),
                 [&](const CanvasOp& op) { return op.kind == kind; });
    return out;
  }

 private:
  CanvasOp& Push(CanvasOp op) {
    ops.push_back(std::move(op));
    return ops.back();
  }
  Size m_size;
};

// Hands out recording buffers named "buffer0", "buffer1", ... in order of
// creation and the skin bitmaps as "bmp<id>" with their real sizes.
class RecordingGraphics final : public plat::Graphics {
 public:
  std::unique_ptr<plat::Canvas> CreateBuffer(Size size) override {
    auto canvas = std::make_unique<RecordingCanvas>("buffer" + std::to_string(m_created++), size);
    sizes.push_back(size);
    live.push_back(canvas.get());
    canvas->onDestroy = [this](RecordingCanvas* gone) { std::erase(live, gone); };
    return canvas;
  }
  // A live buffer counted from the newest (0 = the last one made).
  RecordingCanvas& Newest(std::size_t fromEnd) { return *live.at(live.size() - 1 - fromEnd); }
  std::unique_ptr<plat::Image> LoadBitmapResource(int id) override {
    loaded.push_back(id);
    const auto it = bitmaps.find(id);
    if (it == bitmaps.end()) return nullptr;
    return std::make_unique<RecordingImage>("bmp" + std::to_string(id), it->second);
  }

  std::map<int, Size> bitmaps{{106, {415, 25}}, {107, {421, 28}}};
  std::vector<Size> sizes;  // of every buffer created, in order
  std::vector<int> loaded;
  std::vector<RecordingCanvas*> live;  // buffers not yet destroyed, oldest first

  std::unique_ptr<plat::Image> LoadPngResource(int) override { return nullptr; }

 private:
  int m_created = 0;
};

}  // namespace brek::tabtest
