#pragma once
// The canvas over cairo and pango: off-screen buffers are RGB24 image
// surfaces, a window's canvas wraps the cairo context of its "draw" signal.
// Sizes and coordinates are logical pixels; surfaces carry a cairo device
// scale (GTK's scale factor), so pictures and text are drawn at the device
// resolution and the layout stays in the design's pixels.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/gtk/gobject_ptr.h"
#include "platform/app.h"
#include "platform/canvas.h"

namespace brek::gtk {

struct CairoPatternTraits {
  using Handle = cairo_pattern_t*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { cairo_pattern_destroy(h); }
};
using CairoPatternPtr = UniqueHandle<CairoPatternTraits>;

struct CairoTraits {
  using Handle = cairo_t*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { cairo_destroy(h); }
};
using CairoPtr = UniqueHandle<CairoTraits>;

struct PangoFontDescriptionTraits {
  using Handle = PangoFontDescription*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { pango_font_description_free(h); }
};
using PangoFontDescriptionPtr = UniqueHandle<PangoFontDescriptionTraits>;

// A surface that a cairo canvas can copy from.
class CairoSource {
 public:
  virtual ~CairoSource() = default;
  virtual cairo_surface_t* CairoSurface() const = 0;
  // What a canvas of `scale` device pixels per logical pixel copies: a
  // picture of several artwork sets gives the set that scale picks; any
  // other source is itself at every scale.
  virtual const CairoSource& AtScale(int /*scale*/) const { return *this; }
  // A pattern over the surface with the key colour made transparent (or the
  // plain surface without a key). Cached, so repeated copies allocate nothing.
  cairo_pattern_t* Pattern(std::optional<Color> key) const;

 protected:
  // Drops cached patterns after the pixels changed.
  void Touch() const { m_keyedValid = false; }

 private:
  mutable CairoPatternPtr m_plain;
  mutable CairoPatternPtr m_keyed;
  mutable CairoSurfacePtr m_keyedSurface;
  mutable Color m_keyedColor = 0;
  mutable bool m_keyedValid = false;
};

// How a picture resource's pixels are kept.
enum class PixelKind {
  Opaque,  // RGB24, every pixel exactly as decoded (key colours stay exact)
  Alpha,   // premultiplied ARGB32: copies blend it over the target
};

// One surface of a picture, `setScale` of its pixels to a logical pixel.
class CairoPictureSet final : public CairoSource {
 public:
  CairoPictureSet(CairoSurfacePtr surface, double setScale);
  cairo_surface_t* CairoSurface() const override { return m_surface.Get(); }

 private:
  CairoSurfacePtr m_surface;
};

// A picture. One made from a resource stays a reference to it (type, id):
// each canvas copies it from the artwork set that the canvas's own scale
// picks, and each set is decoded once, when a canvas first needs it. So a
// window whose scale changes draws the same picture crisply at the new scale
// without anyone loading it again.
class CairoImage final : public plat::Image, public CairoSource {
 public:
  // A picture of one device pixel per logical pixel.
  explicit CairoImage(CairoSurfacePtr surface);
  // A picture drawn for a scale: its surface's device scale is set to
  // setScale, and `logical` is its size in logical pixels.
  CairoImage(CairoSurfacePtr surface, double setScale, Size logical);
  // The resource's picture, the set for `scale` decoded now (its size is
  // the picture's logical size); null when neither that set nor the 1x
  // picture is there or decodes. `app` outlives the picture.
  static std::unique_ptr<CairoImage> FromResource(const plat::App& app, std::string_view type, int id,
                                                  PixelKind kind, int scale);
  Size GetSize() const override { return m_logical; }
  // The set decoded first.
  cairo_surface_t* CairoSurface() const override { return m_sets.front().set->CairoSurface(); }
  const CairoSource& AtScale(int scale) const override;
  // The surface a canvas of `scale` copies.
  cairo_surface_t* SurfaceAt(int scale) const { return AtScale(scale).CairoSurface(); }

 private:
  struct Resource {
    const plat::App* app = nullptr;
    std::string type;
    int id = 0;
    PixelKind kind = PixelKind::Opaque;
  };
  // The decoded set that a set percentage stands for (a missing scaled set
  // stands for the 1x picture, a set that does not decode for the first one).
  struct Entry {
    int setPercent = 0;
    std::shared_ptr<const CairoPictureSet> set;
  };
  CairoImage(Resource resource, Size logical, int setPercent, std::shared_ptr<const CairoPictureSet> first);
  std::shared_ptr<const CairoPictureSet> SetFor(int setPercent) const;

  std::optional<Resource> m_resource;  // none for a picture of fixed pixels
  Size m_logical;
  mutable std::vector<Entry> m_sets;  // never empty; at most one per artwork set
  // The set the last canvas asked for: repaints at one scale look up nothing.
  mutable int m_lastScale = 0;
  mutable const CairoSource* m_last = nullptr;
};

class CairoCanvas final : public plat::Canvas, public CairoSource {
 public:
  // Draws through cr (not owned), e.g. a widget's "draw" context.
  CairoCanvas(cairo_t* cr, Size size);
  // An off-screen RGB24 buffer, black at first, of `scale` device pixels
  // per logical pixel.
  static std::unique_ptr<CairoCanvas> CreateBuffer(Size size, int scale = 1);
  ~CairoCanvas() override;
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  Size GetSize() const override { return m_size; }
  void FillRect(const Rect& r, Color c) override;
  void FrameRect(const Rect& r, Color c) override;
  void DrawLine(Point from, Point to, Color c) override;
  void Blit(const Rect& dst, const plat::Surface& src, const Rect& srcRect,
            const plat::BlitOptions& options = {}) override;
  void DrawText(std::string_view utf8, const Rect& r, const plat::FontSpec& font, Color color,
                unsigned format) override;
  Size TextExtent(std::string_view utf8, const plat::FontSpec& font) override;
  void SetClip(const std::optional<Rect>& r) override;
  void DrawFocusRect(const Rect& r) override;
  void ForgetTexts() override;

  cairo_t* Context() const { return m_cr; }
  // Texts kept laid out, as images and as extents (for tests).
  std::size_t KeptTexts() const { return m_texts.size() + m_extents.size(); }
  // Device pixels per logical pixel.
  int Scale() const { return m_scale; }
  // The buffer's surface (null for a canvas over a window's context).
  cairo_surface_t* CairoSurface() const override { return m_surface.Get(); }

 private:
  // Text laid out and drawn once, then copied: laying out text is most of
  // the cost of a repaint, and captions rarely change.
  struct TextExtentEntry {
    plat::FontSpec font;
    std::string text;
    Size size;
  };
  struct TextImage {
    plat::FontSpec font;
    std::string text;
    Color color = 0;
    unsigned format = 0;
    Size box;   // the rectangle's size
    Rect area;  // of the drawn text, relative to the rectangle
    CairoSurfacePtr surface;
    CairoPatternPtr pattern;
  };
  static constexpr std::size_t kTextCacheSize = 256;

  CairoCanvas() = default;
  PangoLayout* LayoutFor(const plat::FontSpec& font);
  PangoFontDescription* DescriptionFor(const plat::FontSpec& font);
  bool CanTouchPixels() const;
  bool CopyPixels(const Rect& dst, cairo_surface_t* src, const Rect& srcRect, std::optional<Color> key);
  bool CopyDevicePixels(const Rect& dst, cairo_surface_t* src, const Rect& srcRect, std::optional<Color> key);
  bool BlendPixels(int x, int y, cairo_surface_t* src);
  const TextImage& TextImageFor(std::string_view utf8, Size box, const plat::FontSpec& font, Color color,
                                unsigned format);

  CairoSurfacePtr m_surface;  // only for buffers
  CairoPtr m_ownedCr;         // only for buffers
  cairo_t* m_cr = nullptr;
  Size m_size;      // logical
  int m_scale = 1;  // device pixels per logical pixel
  GObjectPtr<PangoLayout> m_layout;
  std::vector<std::pair<plat::FontSpec, PangoFontDescriptionPtr>> m_fonts;
  PangoFontDescription* m_layoutFont = nullptr;  // one of m_fonts
  std::vector<TextExtentEntry> m_extents;
  std::vector<TextImage> m_texts;
  bool m_clipped = false;
};

// Buffers and bitmap resources for the Linux backend.
class CairoGraphics final : public plat::Graphics {
 public:
  explicit CairoGraphics(const plat::App& app) : m_app(app) {}
  std::unique_ptr<plat::Canvas> CreateBuffer(Size size) override;
  // The resource's pictures in RGB24 surfaces (a canvas draws the set of
  // its own scale).
  std::unique_ptr<plat::Image> LoadBitmapResource(int id) override;
  // The "PNG" resource's pictures in premultiplied ARGB surfaces.
  std::unique_ptr<plat::Image> LoadPngResource(int id) override;

 private:
  const plat::App& m_app;
};

// What a window's part hands the portable code that draws it: buffers at the
// window's present scale, pictures from the program's graphics (they follow
// every scale by themselves). The part's scale-change handler sets the new
// scale and has its buffers made again.
class WindowGraphics final : public plat::Graphics {
 public:
  WindowGraphics(plat::Graphics& pictures, int scale) : m_pictures(pictures), m_scale(std::max(1, scale)) {}
  int Scale() const { return m_scale; }
  // False when the buffers are already of that scale.
  bool SetScale(int scale);
  std::unique_ptr<plat::Canvas> CreateBuffer(Size size) override;
  std::unique_ptr<plat::Image> LoadBitmapResource(int id) override {
    return m_pictures.LoadBitmapResource(id);
  }
  std::unique_ptr<plat::Image> LoadPngResource(int id) override { return m_pictures.LoadPngResource(id); }

 private:
  plat::Graphics& m_pictures;
  int m_scale;
};

// Decodes a whole .bmp (or other GdkPixbuf format) file into an image; null
// when it does not decode.
std::unique_ptr<CairoImage> DecodeImage(const unsigned char* data, std::size_t size);
// The pixbuf's pixels copied exactly into an opaque RGB24 surface.
CairoSurfacePtr OpaqueSurfaceOf(GdkPixbuf* pixbuf);

}  // namespace brek::gtk
