/*
 * Draws with cairo and Pango in logical coordinates, either into buffers kept at a whole-number
 * device scale or onto a context supplied by the caller. Pictures come as artwork sets decoded
 * from resources, and Blit takes the set that suits the canvas's scale. Blits and text first try
 * to write straight into the buffer's memory, and fall back to cairo patterns when the clip, pixel
 * format or scale rules that out. Fonts, rendered text, text sizes and patterns are cached between
 * calls. Code that touches pixels directly flushes the surface before and marks it dirty
 * afterwards.
 */
#include "backend/gtk/canvas_cairo.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "backend/gtk/device_scale.h"
#include "backend/gtk/image_decode.h"
#include "controls/scale.h"

namespace brek::gtk {
namespace {

// The leading comma lets this follow a face name directly. Pango reads a family list from left to
// right, so the named face is tried first.
constexpr char kCjkFallbackFamilies[] = ",SimSun,WenQuanYi Zen Hei,Noto Sans CJK SC";

void SetColor(cairo_t* cr, Color c) {
  cairo_set_source_rgb(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

void FillBox(cairo_t* cr, int x, int y, int w, int h) {
  // Empty boxes stop here: cairo would fill a rectangle of negative width or height as its mirror
  // image rather than draw nothing.
  if (w <= 0 || h <= 0) return;
  // A path left over on the context would otherwise be filled along with the box.
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

// A copy of the surface in ARGB32 whose pixels of the key colour are fully
// transparent, the others opaque.
CairoSurfacePtr MakeKeyed(cairo_surface_t* src, Color key) {
  cairo_surface_flush(src);
  const int w = cairo_image_surface_get_width(src);
  const int h = cairo_image_surface_get_height(src);
  CairoSurfacePtr out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  // A failed or empty surface has no pixels to fill and is returned as it is.
  if (cairo_surface_status(out.Get()) != CAIRO_STATUS_SUCCESS || w <= 0 || h <= 0) return out;
  const double scale = SurfaceScale(src);
  // The copy takes the source's scale, so a pattern made from either one covers the same logical
  // area and Blit can use one matrix for both.
  cairo_surface_set_device_scale(out.Get(), scale, scale);
  const auto keyPixel = static_cast<std::uint32_t>((RedOf(key) << 16) | (GreenOf(key) << 8) | BlueOf(key));
  const unsigned char* in = cairo_image_surface_get_data(src);
  const int inStride = cairo_image_surface_get_stride(src);
  unsigned char* dst = cairo_image_surface_get_data(out.Get());
  const int outStride = cairo_image_surface_get_stride(out.Get());
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(in + static_cast<std::ptrdiff_t>(y) * inStride);
    auto* outRow = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * outStride);
    for (int x = 0; x < w; ++x) {
      // The top byte of an RGB24 pixel is unused and may hold anything, so it must not take part
      // in the comparison.
      const std::uint32_t rgb = row[x] & 0x00FFFFFFu;
      outRow[x] = rgb == keyPixel ? 0u : (0xFF000000u | rgb);
    }
  }
  // The pixels were written behind cairo's back; this makes it drop what it may have cached about
  // them.
  cairo_surface_mark_dirty(out.Get());
  return out;
}

}  // namespace

// The returned pattern is borrowed from the source. One plain pattern and one keyed pattern are
// kept, the latter for the last key used, so switching between two keys builds the keyed copy
// again at each switch.
cairo_pattern_t* CairoSource::Pattern(std::optional<Color> key) const {
  cairo_surface_t* surface = CairoSurface();
  if (!surface) return nullptr;
  if (!key) {
    if (!m_plain) m_plain.Reset(cairo_pattern_create_for_surface(surface));
    return m_plain.Get();
  }
  if (!m_keyedValid || m_keyedColor != *key || !m_keyed) {
    m_keyedSurface = MakeKeyed(surface, *key);
    m_keyed.Reset(cairo_pattern_create_for_surface(m_keyedSurface.Get()));
    m_keyedColor = *key;
    m_keyedValid = true;
  }
  return m_keyed.Get();
}

CairoPictureSet::CairoPictureSet(CairoSurfacePtr surface, double setScale) : m_surface(std::move(surface)) {
  // With the device scale set, patterns on this surface work in logical units: 200 pixels at a
  // scale of 2 span 100 units.
  cairo_surface_set_device_scale(m_surface.Get(), setScale, setScale);
}

CairoImage::CairoImage(CairoSurfacePtr surface)
    : m_logical{cairo_image_surface_get_width(surface.Get()), cairo_image_surface_get_height(surface.Get())} {
  // m_logical has read the surface's size by now; the move must not come before that.
  m_sets.push_back({scale::kSet100, std::make_shared<CairoPictureSet>(std::move(surface), 1.0)});
}

CairoImage::CairoImage(CairoSurfacePtr surface, double setScale, Size logical) : m_logical(logical) {
  m_sets.push_back(
      {RuleScale(setScale).num, std::make_shared<CairoPictureSet>(std::move(surface), setScale)});
}

CairoImage::CairoImage(Resource resource, Size logical, int setPercent,
                       std::shared_ptr<const CairoPictureSet> first)
    : m_resource(std::move(resource)), m_logical(logical) {
  // There has to be a first set, since SetFor falls back on the front entry.
  m_sets.push_back({setPercent, std::move(first)});
}

namespace {

// The picture of one artwork set of the resource, or null when the program
// carries no such set or it does not decode.
std::shared_ptr<const CairoPictureSet> DecodeSet(const plat::App& app, std::string_view type, int id,
                                                 PixelKind kind, int setPercent) {
  const auto bytes = app.FindResource(scale::ResourceType(type, setPercent), id);
  if (!bytes) return nullptr;
  const GObjectPtr<GdkPixbuf> pixbuf = DecodePixbuf(*bytes);
  if (!pixbuf) return nullptr;
  // Opaque pictures become RGB24, the format CopyPixels accepts. Those converted by GDK keep their
  // alpha and are drawn through cairo when they have any. GDK is given a scale of 1 because
  // CairoPictureSet sets the real one.
  CairoSurfacePtr surface =
      kind == PixelKind::Opaque
          ? OpaqueSurfaceOf(pixbuf.Get())
          : CairoSurfacePtr(gdk_cairo_surface_create_from_pixbuf(pixbuf.Get(), 1, nullptr));
  if (!surface || cairo_surface_status(surface.Get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return std::make_shared<CairoPictureSet>(std::move(surface), setPercent / 100.0);
}

int SetPercentFor(int scale) {
  // Zero and negative scales count as 1.
  return scale::ChooseArtwork({std::max(1, scale), 1}).setPercent;
}

}  // namespace

// Tries the artwork set chosen for the scale, then the 100 percent set, and returns null when
// neither can be decoded. The set that worked becomes the image's first entry, and the others are
// decoded when a canvas asks for them.
std::unique_ptr<CairoImage> CairoImage::FromResource(const plat::App& app, std::string_view type, int id,
                                                     PixelKind kind, int scale) {
  int percent = SetPercentFor(scale);
  std::shared_ptr<const CairoPictureSet> set = DecodeSet(app, type, id, kind, percent);
  if (!set && percent != scale::kSet100) {
    percent = scale::kSet100;
    set = DecodeSet(app, type, id, kind, percent);
  }
  if (!set) return nullptr;
  // The logical size is the one the set's pixels make at the set's scale.
  const scale::Scale s = scale::Scale::FromPercent(percent);
  // A picture 200 pixels wide in the 200 percent set is thus 100 logical pixels wide.
  const Size logical{scale::ToLogical(cairo_image_surface_get_width(set->CairoSurface()), s),
                     scale::ToLogical(cairo_image_surface_get_height(set->CairoSurface()), s)};
  // The image keeps a pointer to the app for decoding further sets later, so the app must outlive
  // it.
  return std::unique_ptr<CairoImage>(
      new CairoImage(Resource{&app, std::string(type), id, kind}, logical, percent, std::move(set)));
}

std::shared_ptr<const CairoPictureSet> CairoImage::SetFor(int setPercent) const {
  for (const Entry& e : m_sets)
    if (e.setPercent == setPercent) return e.set;
  std::shared_ptr<const CairoPictureSet> set;
  if (m_resource) {
    set = DecodeSet(*m_resource->app, m_resource->type, m_resource->id, m_resource->kind, setPercent);
    // The recursion is one level deep, because the call for the 100 percent set does not enter
    // this branch.
    if (!set && setPercent != scale::kSet100) set = SetFor(scale::kSet100);
  }
  // Images without a resource, and resources with no usable set at this percentage, show their
  // first set.
  if (!set) set = m_sets.front().set;
  // A substitute is stored under the percentage that was asked for, so a missing set is looked up
  // and decoded once and not at every draw.
  m_sets.push_back({setPercent, set});
  return set;
}

const CairoSource& CairoImage::AtScale(int scale) const {
  if (scale != m_lastScale || !m_last) {
    // The bare pointer stays good because m_sets holds a shared reference to the set. Repeated
    // draws at one scale skip the search.
    m_last = SetFor(SetPercentFor(scale)).get();
    m_lastScale = scale;
  }
  return *m_last;
}

// A canvas on somebody else's context gets no m_surface, so CanTouchPixels is false for it and its
// drawing goes through cairo.
CairoCanvas::CairoCanvas(cairo_t* cr, Size size)
    : m_cr(cr), m_size(size), m_scale(WholeScale(SurfaceScale(cairo_get_target(cr)))) {}

std::unique_ptr<CairoCanvas> CairoCanvas::CreateBuffer(Size size, int scale) {
  std::unique_ptr<CairoCanvas> canvas(new CairoCanvas());
  // Negative sizes become zero, which cairo accepts for an image surface.
  canvas->m_size = {size.cx > 0 ? size.cx : 0, size.cy > 0 ? size.cy : 0};
  canvas->m_scale = std::max(1, scale);
  // The memory is counted in device pixels and m_size in logical ones: a 100 by 30 buffer at scale
  // 2 has 200 by 60 pixels. The device scale set below keeps drawing coordinates logical.
  canvas->m_surface.Reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, canvas->m_size.cx * canvas->m_scale,
                                                     canvas->m_size.cy * canvas->m_scale));
  if (cairo_surface_status(canvas->m_surface.Get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cairo_image_surface_create failed");
  cairo_surface_set_device_scale(canvas->m_surface.Get(), canvas->m_scale, canvas->m_scale);
  canvas->m_ownedCr.Reset(cairo_create(canvas->m_surface.Get()));
  canvas->m_cr = canvas->m_ownedCr.Get();
  return canvas;
}

CairoCanvas::~CairoCanvas() = default;

void CairoCanvas::FillRect(const Rect& r, Color c) {
  SetColor(m_cr, c);
  FillBox(m_cr, r.left, r.top, r.Width(), r.Height());
  Touch();
}

void CairoCanvas::FrameRect(const Rect& r, Color c) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  SetColor(m_cr, c);
  // The four edges lie inside the rectangle, one logical pixel thick. Corners are filled twice,
  // which does not show with an opaque colour.
  FillBox(m_cr, r.left, r.top, r.Width(), 1);
  FillBox(m_cr, r.left, r.bottom - 1, r.Width(), 1);
  FillBox(m_cr, r.left, r.top, 1, r.Height());
  FillBox(m_cr, r.right - 1, r.top, 1, r.Height());
  Touch();
}

// The start pixel is drawn and the end pixel is not, in either direction, for horizontal and
// vertical lines. Equal points give a box of zero width and draw nothing.
void CairoCanvas::DrawLine(Point from, Point to, Color c) {
  SetColor(m_cr, c);
  if (from.y == to.y) {
    // From x = 5 to x = 2, x0 is 3 and x1 is 6, so pixels 3, 4 and 5 are filled: the start is
    // included and the end left out.
    const int x0 = from.x < to.x ? from.x : to.x + 1;
    const int x1 = from.x < to.x ? to.x : from.x + 1;
    FillBox(m_cr, x0, from.y, x1 - x0, 1);
  } else if (from.x == to.x) {
    const int y0 = from.y < to.y ? from.y : to.y + 1;
    const int y1 = from.y < to.y ? to.y : from.y + 1;
    FillBox(m_cr, from.x, y0, 1, y1 - y0);
  } else {
    cairo_new_path(m_cr);
    cairo_set_line_width(m_cr, 1.0);
    // Pixel centres lie at half coordinates in cairo, so the shift runs the line through the
    // middle of its end pixels.
    cairo_move_to(m_cr, from.x + 0.5, from.y + 0.5);
    cairo_line_to(m_cr, to.x + 0.5, to.y + 0.5);
    cairo_stroke(m_cr);
  }
  Touch();
}

bool CairoCanvas::CanTouchPixels() const {
  // Writing to memory ignores cairo's clip, so any clip at all sends drawing back to cairo.
  return m_surface && !m_clipped && cairo_image_surface_get_format(m_surface.Get()) == CAIRO_FORMAT_RGB24;
}

// Unclipped copies between RGB24 images, stretched by repeating or dropping
// pixels, by hand: cairo wraps the source in a new pixman image at every
// composite, and repaints make hundreds of these copies. Logical rectangles
// become device ones edge by edge, on each surface at its own scale, so a
// picture drawn for this scale is copied pixel for pixel.
bool CairoCanvas::CopyPixels(const Rect& dst, cairo_surface_t* src, const Rect& s, std::optional<Color> key) {
  // False means that nothing was drawn and Blit must go on with a pattern.
  if (!CanTouchPixels() || !src || cairo_surface_get_type(src) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(src) != CAIRO_FORMAT_RGB24)
    return false;
  if (m_scale == 1 && SurfaceScale(src) == 1.0) return CopyDevicePixels(dst, src, s, key);
  const scale::Scale here{m_scale, 1};
  const scale::Scale there = RuleScale(SurfaceScale(src));
  return CopyDevicePixels(scale::ToDevice(dst, here), src, scale::ToDevice(s, there), key);
}

bool CairoCanvas::CopyDevicePixels(const Rect& dst, cairo_surface_t* src, const Rect& s,
                                   std::optional<Color> key) {
  // True for an empty rectangle: there is nothing to draw, so the caller need not try cairo
  // either.
  if (dst.Width() <= 0 || dst.Height() <= 0 || s.Width() <= 0 || s.Height() <= 0) return true;
  cairo_surface_flush(src);
  cairo_surface_flush(m_surface.Get());
  const int srcW = cairo_image_surface_get_width(src);
  const int srcH = cairo_image_surface_get_height(src);
  const unsigned char* in = cairo_image_surface_get_data(src);
  const int inStride = cairo_image_surface_get_stride(src);
  unsigned char* out = cairo_image_surface_get_data(m_surface.Get());
  const int outStride = cairo_image_surface_get_stride(m_surface.Get());
  const std::int64_t dw = dst.Width(), dh = dst.Height(), sw = s.Width(), sh = s.Height();
  const int outW = cairo_image_surface_get_width(m_surface.Get());
  const int outH = cairo_image_surface_get_height(m_surface.Get());
  // The target is cut to the buffer, while dst itself stays whole, so the mapping below is the
  // same for a partly visible picture.
  const int x0 = std::max(dst.left, 0), x1 = std::min(dst.right, outW);
  const int y0 = std::max(dst.top, 0), y1 = std::min(dst.bottom, outH);
  const std::uint32_t keyPixel =
      key ? static_cast<std::uint32_t>((RedOf(*key) << 16) | (GreenOf(*key) << 8) | BlueOf(*key)) : 0;
  // The source pixel under the centre of each target pixel; a centre on a
  // source pixel's edge takes the pixel before, as cairo's nearest filter does.
  const std::int64_t den = 2 * dw;
  // Doubling keeps the half-pixel centres in integers. Stretching 2 source pixels to 4 gives 1/8,
  // 5/8, 9/8 and 13/8, hence source columns 0, 0, 1, 1. Shrinking 4 to 2 gives 3/4 and 11/4, hence
  // columns 0 and 2.
  auto sourceX = [&](int x) { return s.left + ((2 * (x - dst.left) + 1) * sw - 1) / den; };
  // Target columns whose source column falls outside the picture are trimmed from both ends here,
  // so the inner loops need no bounds check. They keep their old pixels.
  int cx0 = x0;
  while (cx0 < x1 && sourceX(cx0) < 0) ++cx0;
  int cx1 = x1;
  while (cx1 > cx0 && sourceX(cx1 - 1) >= srcW) --cx1;
  const bool sameWidth = dw == sw;
  for (int y = y0; y < y1 && cx0 < cx1; ++y) {
    const std::int64_t sy = s.top + ((2 * (y - dst.top) + 1) * sh - 1) / (2 * dh);
    // Rows outside the source are skipped in the same way.
    if (sy < 0 || sy >= srcH) continue;
    const auto* row = reinterpret_cast<const std::uint32_t*>(in + sy * inStride);
    auto* target = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * outStride);
    if (sameWidth) {
      // With equal widths the source column advances by one per target pixel, so a row can be
      // copied as it lies.
      const std::uint32_t* from = row + sourceX(cx0);
      if (!key) {
        std::memcpy(target + cx0, from, static_cast<std::size_t>(cx1 - cx0) * 4);
        continue;
      }
      for (int x = cx0; x < cx1; ++x, ++from) {
        const std::uint32_t p = *from & 0x00FFFFFFu;
        // Key-coloured pixels are left out, and the target shows through there.
        if (p != keyPixel) target[x] = 0xFF000000u | p;
      }
      continue;
    }
    // Step through the source columns without a division per pixel.
    std::int64_t q = sourceX(cx0);
    // q and rem are the quotient and remainder of the division in sourceX, which each step
    // advances by 2 * sw / den. Stretching 2 pixels to 3 gives den 6 and step 4: rem runs 1, 5, 9,
    // and the 9 becomes 3 as q moves from 0 to 1.
    std::int64_t rem = ((2 * (cx0 - dst.left) + 1) * sw - 1) % den;
    const std::int64_t stepQ = (2 * sw) / den;
    const std::int64_t stepR = (2 * sw) % den;
    for (int x = cx0; x < cx1; ++x) {
      const std::uint32_t p = row[q] & 0x00FFFFFFu;
      if (!key || p != keyPixel) target[x] = 0xFF000000u | p;
      q += stepQ;
      rem += stepR;
      if (rem >= den) {
        ++q;
        rem -= den;
      }
    }
  }
  if (x1 > x0 && y1 > y0) cairo_surface_mark_dirty_rectangle(m_surface.Get(), x0, y0, x1 - x0, y1 - y0);
  Touch();
  return true;
}

// Premultiplied ARGB over this RGB24 image, by hand for the same reason;
// (x, y) is logical, the source of this canvas's scale.
bool CairoCanvas::BlendPixels(int x, int y, cairo_surface_t* src) {
  // The source is copied one device pixel to one, so it has to be at this canvas's scale;
  // otherwise false leaves the drawing to cairo.
  if (!CanTouchPixels() || cairo_image_surface_get_format(src) != CAIRO_FORMAT_ARGB32 ||
      SurfaceScale(src) != m_scale)
    return false;
  // From here on x and y are device pixels.
  x *= m_scale;
  y *= m_scale;
  cairo_surface_flush(m_surface.Get());
  const int w = cairo_image_surface_get_width(src);
  const int h = cairo_image_surface_get_height(src);
  const unsigned char* in = cairo_image_surface_get_data(src);
  const int inStride = cairo_image_surface_get_stride(src);
  unsigned char* out = cairo_image_surface_get_data(m_surface.Get());
  const int outStride = cairo_image_surface_get_stride(m_surface.Get());
  // The part of the image beyond the buffer's edges is cut off. tx - x and ty - y lead back to the
  // matching source pixel.
  const int x0 = std::max(x, 0), x1 = std::min(x + w, cairo_image_surface_get_width(m_surface.Get()));
  const int y0 = std::max(y, 0), y1 = std::min(y + h, cairo_image_surface_get_height(m_surface.Get()));
  for (int ty = y0; ty < y1; ++ty) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(in + static_cast<std::ptrdiff_t>(ty - y) * inStride);
    auto* target = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(ty) * outStride);
    for (int tx = x0; tx < x1; ++tx) {
      const std::uint32_t p = row[tx - x];
      const std::uint32_t a = p >> 24;
      if (a == 0) continue;
      if (a == 255) {
        // An opaque pixel replaces the target whole, and its top byte is already 255.
        target[tx] = p;
        continue;
      }
      const std::uint32_t d = target[tx];
      std::uint32_t result = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        // The source colour is premultiplied, so only the target is weighted; adding 127 rounds
        // the division. With alpha 128, source 100 and target 200: (200 * 127 + 127) / 255 = 100,
        // and the sum is 200.
        const std::uint32_t c = ((p >> shift) & 255) + (((d >> shift) & 255) * (255 - a) + 127) / 255;
        // The cap keeps a source channel larger than its alpha from spilling into the next
        // channel.
        result |= (c > 255 ? 255 : c) << shift;
      }
      target[tx] = result;
    }
  }
  if (x1 > x0 && y1 > y0) cairo_surface_mark_dirty_rectangle(m_surface.Get(), x0, y0, x1 - x0, y1 - y0);
  Touch();
  return true;
}

void CairoCanvas::Blit(const Rect& dst, const plat::Surface& src, const Rect& srcRect,
                       const plat::BlitOptions& options) {
  if (dst.Width() <= 0 || dst.Height() <= 0 || srcRect.Width() <= 0 || srcRect.Height() <= 0) return;
  const auto* found = dynamic_cast<const CairoSource*>(&src);
  // A foreign kind of surface, or the canvas itself as its own source, draws nothing.
  if (!found || found == this) return;
  const CairoSource* source = &found->AtScale(m_scale);
  // Only plain stretching may be done by hand, since CopyPixels repeats or drops pixels and does
  // not interpolate.
  if (options.stretch == plat::StretchMode::Plain &&
      CopyPixels(dst, source->CairoSurface(), srcRect, options.key))
    return;
  cairo_pattern_t* pattern = source->Pattern(options.key);
  if (!pattern) return;
  // The pattern matrix maps this canvas's space onto the source's.
  const double sx = static_cast<double>(srcRect.Width()) / dst.Width();
  const double sy = static_cast<double>(srcRect.Height()) / dst.Height();
  cairo_matrix_t m;
  // With dst from 10 to 30 and a source from 0 to 40, sx is 2 and the offset -20, so x = 10 maps
  // to 0 and x = 30 to 40.
  cairo_matrix_init(&m, sx, 0, 0, sy, srcRect.left - dst.left * sx, srcRect.top - dst.top * sy);
  // The pattern is shared by all draws from this source, so matrix and filter are set anew each
  // time.
  cairo_pattern_set_matrix(pattern, &m);
  const bool stretched = sx != 1.0 || sy != 1.0;
  // Smoothing applies just when the size changes; an unstretched picture keeps its exact pixels.
  cairo_pattern_set_filter(pattern, stretched && options.stretch == plat::StretchMode::Smooth
                                        ? CAIRO_FILTER_BILINEAR
                                        : CAIRO_FILTER_NEAREST);
  cairo_set_source(m_cr, pattern);
  FillBox(m_cr, dst.left, dst.top, dst.Width(), dst.Height());
  // Release the source so it is not kept alive through this context.
  cairo_set_source_rgb(m_cr, 0, 0, 0);
  Touch();
}

PangoFontDescription* CairoCanvas::DescriptionFor(const plat::FontSpec& font) {
  // The result is owned by m_fonts. LayoutFor relies on one font giving the same pointer again.
  for (auto& entry : m_fonts)
    if (entry.first == font) return entry.second.Get();
  PangoFontDescriptionPtr owned(pango_font_description_new());
  PangoFontDescription* desc = owned.Get();
  // A named face that is not installed (the Chinese faces of the other
  // platform) falls back to an installed CJK face, not to a Latin one.
  const std::string family = font.face.empty() ? "Sans" : font.face + kCjkFallbackFamilies;
  pango_font_description_set_family(desc, family.c_str());
  // The system GUI font of the other platform is about 8 points at 96 dpi.
  pango_font_description_set_size(desc, (font.pointSize > 0 ? font.pointSize : 9) * PANGO_SCALE);
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(font.weight));
  pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  m_fonts.emplace_back(font, std::move(owned));
  return desc;
}

PangoLayout* CairoCanvas::LayoutFor(const plat::FontSpec& font) {
  if (!m_layout) m_layout.Reset(pango_cairo_create_layout(m_cr));
  PangoFontDescription* desc = DescriptionFor(font);
  // The layout is reused from call to call, and comparing description pointers is enough to tell
  // that the font changed.
  if (m_layoutFont != desc) {
    pango_layout_set_font_description(m_layout.Get(), desc);
    PangoAttrList* attrs = pango_attr_list_new();
    // Underlining is not part of a Pango font description, so it travels as an attribute. An empty
    // list clears the underline of the font before.
    if (font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(m_layout.Get(), attrs);
    pango_attr_list_unref(attrs);
    m_layoutFont = desc;
  }
  return m_layout.Get();
}

const CairoCanvas::TextImage& CairoCanvas::TextImageFor(std::string_view utf8, Size box,
                                                        const plat::FontSpec& font, Color color,
                                                        unsigned format) {
  // An entry matches when text, font, colour, format and box size all agree; the position is not
  // part of it, so text that moves is not rendered again. The reference returned may die at the
  // next call, which can empty the cache.
  for (const TextImage& image : m_texts)
    if (image.box == box && image.color == color && image.format == format && image.text == utf8 &&
        image.font == font)
      return image;
  // A full cache is emptied at once rather than entry by entry.
  if (m_texts.size() >= kTextCacheSize) m_texts.clear();

  PangoLayout* layout = LayoutFor(font);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  const bool ellipsis = (format & plat::kTextEndEllipsis) != 0;
  // Pango takes widths in its own units, PANGO_SCALE to the pixel, and -1 means no limit. A box of
  // negative width counts as zero.
  pango_layout_set_width(layout, ellipsis ? (box.cx > 0 ? box.cx : 0) * PANGO_SCALE : -1);
  pango_layout_set_ellipsize(layout, ellipsis ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  int tw = 0;
  int th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  int x = 0;
  int y = 0;
  // Text 40 wide in a box 100 wide starts at x = 30, and its area runs from 28 to 72 with the ink
  // margin. Text wider than the box gets a negative x and sticks out on both sides.
  if (format & plat::kTextCenter) x = (box.cx - tw) / 2;
  // Vertical centring needs the single-line flag as well; without it the text starts at the top.
  if ((format & plat::kTextVCenter) && (format & plat::kTextSingleLine)) y = (box.cy - th) / 2;
  // Glyphs may reach a little past the logical box; text cut with an
  // ellipsis stays inside the rectangle.
  constexpr int kInkMargin = 2;
  Rect area{x - kInkMargin, y - kInkMargin, x + tw + kInkMargin, y + th + kInkMargin};
  if (ellipsis) {
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, box.cx);
    area.bottom = std::min(area.bottom, box.cy);
  }
  TextImage image{font, std::string(utf8), color, format, box, area, {}, {}};
  if (area.Width() > 0 && area.Height() > 0) {
    // At the device resolution: glyphs are laid out and hinted for the
    // pixels that show them.
    image.surface.Reset(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.Width() * m_scale, area.Height() * m_scale));
    cairo_surface_set_device_scale(image.surface.Get(), m_scale, m_scale);
    CairoPtr cr(cairo_create(image.surface.Get()));
    // A second layout, made from the image's own context, picks up that context's device scale.
    // The shared layout served for measuring, and its settings are copied over.
    GObjectPtr<PangoLayout> drawn(pango_cairo_create_layout(cr.Get()));
    pango_layout_set_font_description(drawn.Get(), DescriptionFor(font));
    pango_layout_set_attributes(drawn.Get(), pango_layout_get_attributes(layout));
    pango_layout_set_text(drawn.Get(), utf8.data(), static_cast<int>(utf8.size()));
    pango_layout_set_width(drawn.Get(), pango_layout_get_width(layout));
    pango_layout_set_ellipsize(drawn.Get(), pango_layout_get_ellipsize(layout));
    SetColor(cr.Get(), color);
    // The image begins at area's corner, so the text moves by the same amount: 30 - 28 = 2 in the
    // example above.
    cairo_move_to(cr.Get(), x - area.left, y - area.top);
    pango_cairo_show_layout(cr.Get(), drawn.Get());
    cairo_surface_flush(image.surface.Get());
    image.pattern.Reset(cairo_pattern_create_for_surface(image.surface.Get()));
  }
  // Text with an empty area is stored too, without a pattern, and DrawText then returns early for
  // it.
  m_texts.push_back(std::move(image));
  return m_texts.back();
}

void CairoCanvas::DrawText(std::string_view utf8, const Rect& r, const plat::FontSpec& font, Color color,
                           unsigned format) {
  const TextImage& image = TextImageFor(utf8, {r.Width(), r.Height()}, font, color, format);
  if (!image.pattern) return;
  // The area is relative to the box, so adding the rectangle's corner places the cached image on
  // the canvas.
  const int x = r.left + image.area.left;
  const int y = r.top + image.area.top;
  if (BlendPixels(x, y, image.surface.Get())) return;
  cairo_matrix_t m;
  // A pattern matrix maps canvas to source, hence the negative offsets: canvas point (x, y) reads
  // the image's corner.
  cairo_matrix_init_translate(&m, -x, -y);
  cairo_pattern_set_matrix(image.pattern.Get(), &m);
  cairo_set_source(m_cr, image.pattern.Get());
  FillBox(m_cr, x, y, image.area.Width(), image.area.Height());
  cairo_set_source_rgb(m_cr, 0, 0, 0);
  Touch();
}

void CairoCanvas::ForgetTexts() {
  // Fonts and the shared layout are kept; just the rendered images and the measured sizes go.
  m_texts.clear();
  m_extents.clear();
}

Size CairoCanvas::TextExtent(std::string_view utf8, const plat::FontSpec& font) {
  for (const TextExtentEntry& entry : m_extents)
    if (entry.text == utf8 && entry.font == font) return entry.size;
  if (m_extents.size() >= kTextCacheSize) m_extents.clear();
  PangoLayout* layout = LayoutFor(font);
  // TextImageFor may have left a width and an ellipsis on the shared layout, which would make the
  // measured size too small.
  pango_layout_set_width(layout, -1);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  Size size;
  pango_layout_get_pixel_size(layout, &size.cx, &size.cy);
  m_extents.push_back({font, std::string(utf8), size});
  return size;
}

void CairoCanvas::SetClip(const std::optional<Rect>& r) {
  m_clipped = r.has_value();
  // cairo_clip can only narrow the clip in force, so the old one has to go before the new one is
  // set. No rectangle means no clip at all.
  cairo_reset_clip(m_cr);
  if (r) {
    cairo_new_path(m_cr);
    // An empty rectangle is still a clip, and it hides all later drawing.
    cairo_rectangle(m_cr, r->left, r->top, r->Width() > 0 ? r->Width() : 0,
                    r->Height() > 0 ? r->Height() : 0);
    cairo_clip(m_cr);
  }
}

void CairoCanvas::DrawFocusRect(const Rect& r) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  // Every other pixel of the outline, inverted (white DIFFERENCE), so a
  // second call restores the pixels as the system's focus rectangle does.
  cairo_save(m_cr);
  cairo_set_operator(m_cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(m_cr, 1, 1, 1);
  cairo_new_path(m_cr);
  // For a 5 by 5 rectangle at the origin this marks x = 0, 2 and 4 on the top and bottom rows, and
  // the loop below adds y = 2 on both sides.
  for (int x = r.left; x < r.right; x += 2) {
    cairo_rectangle(m_cr, x, r.top, 1, 1);
    // A rectangle one pixel high has the same top and bottom row, which is added once.
    if (r.bottom - 1 > r.top) cairo_rectangle(m_cr, x, r.bottom - 1, 1, 1);
  }
  // Starting at top + 2 and stopping before the last row keeps the sides off the rows already
  // marked.
  for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
    cairo_rectangle(m_cr, r.left, y, 1, 1);
    if (r.right - 1 > r.left) cairo_rectangle(m_cr, r.right - 1, y, 1, 1);
  }
  cairo_fill(m_cr);
  cairo_restore(m_cr);
  Touch();
}

std::unique_ptr<plat::Canvas> CairoGraphics::CreateBuffer(Size size) {
  return CairoCanvas::CreateBuffer(size, DisplayScale());
}

bool WindowGraphics::SetScale(int scale) {
  // Clamped before the comparison, so 0 and 1 count as the same scale and do not report a change.
  scale = std::max(1, scale);
  if (scale == m_scale) return false;
  m_scale = scale;
  return true;
}

std::unique_ptr<plat::Canvas> WindowGraphics::CreateBuffer(Size size) {
  return CairoCanvas::CreateBuffer(size, m_scale);
}

std::unique_ptr<CairoImage> DecodeImage(const unsigned char* data, std::size_t size) {
  const GObjectPtr<GdkPixbuf> decoded = DecodePixbuf(std::as_bytes(std::span(data, size)));
  if (!decoded) return nullptr;
  CairoSurfacePtr surface = OpaqueSurfaceOf(decoded.Get());
  if (!surface) return nullptr;
  // The picture is taken as 100 percent artwork: one image pixel is one logical pixel.
  return std::make_unique<CairoImage>(std::move(surface));
}

// Alpha in the pixbuf is dropped, not blended. An empty pointer comes back when the surface cannot
// be made.
CairoSurfacePtr OpaqueSurfaceOf(GdkPixbuf* pixbuf) {
  const int w = gdk_pixbuf_get_width(pixbuf);
  const int h = gdk_pixbuf_get_height(pixbuf);
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  if (cairo_surface_status(surface.Get()) != CAIRO_STATUS_SUCCESS) return {};
  // Copy the pixels exactly (no blending), so key-coloured pixels stay exact.
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int inStride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* in = gdk_pixbuf_read_pixels(pixbuf);
  unsigned char* out = cairo_image_surface_get_data(surface.Get());
  const int outStride = cairo_image_surface_get_stride(surface.Get());
  for (int y = 0; y < h; ++y) {
    const guchar* p = in + static_cast<std::ptrdiff_t>(y) * inStride;
    auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * outStride);
    // A pixbuf stores separate bytes in the order red, green, blue, with an alpha byte when there
    // are 4 channels. Bytes 255, 128, 0 become the pixel 0xFFFF8000.
    for (int x = 0; x < w; ++x, p += channels)
      row[x] = 0xFF000000u | (static_cast<std::uint32_t>(p[0]) << 16) |
               (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
  }
  cairo_surface_mark_dirty(surface.Get());
  return surface;
}

std::unique_ptr<plat::Image> CairoGraphics::LoadBitmapResource(int id) {
  // Decoded as opaque, so key colours stay exact and the copy by hand can be used.
  return CairoImage::FromResource(m_app, "BITMAP", id, PixelKind::Opaque, DisplayScale());
}

std::unique_ptr<plat::Image> CairoGraphics::LoadPngResource(int id) {
  // Decoded with its alpha, so soft edges are blended when the picture is drawn.
  return CairoImage::FromResource(m_app, "PNG", id, PixelKind::Alpha, DisplayScale());
}

}  // namespace brek::gtk
