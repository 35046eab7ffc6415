/*
 * Draws for the controls through GDI in logical pixels. A GdiCanvas takes positions and lengths to
 * device pixels at its own DPI just before the GDI call, and Blit asks its source for pixels
 * suited to that DPI, so the two sides may differ in scale. Buffers own their context through a
 * MemoryDc, while other canvases borrow one. Fonts and converted texts are cached per canvas, and
 * the last font used stays selected until the canvas is destroyed. GdiGraphics makes buffers at
 * the system's DPI, WindowGraphics at that of its window.
 */
#include "backend/win32/canvas_gdi.h"

#include <stdexcept>
#include <utility>

#include "backend/win32/dpi.h"
#include "backend/win32/picture_gdi.h"
#include "backend/win32/text.h"
#include "controls/scale.h"
#include "controls/twips.h"

namespace brek::win32 {
namespace {

COLORREF ToColorRef(Color c) {
  return RGB(RedOf(c), GreenOf(c), BlueOf(c));
}

void FillBox(HDC dc, int x, int y, int w, int h, COLORREF color) {
  if (w <= 0 || h <= 0) return;
  // ExtTextOut with an opaque rectangle fills without creating a brush.
  const COLORREF old = SetBkColor(dc, color);
  RECT rc{x, y, x + w, y + h};
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

UINT ToDrawTextFlags(unsigned format) {
  UINT flags = DT_LEFT | DT_TOP;
  if (format & plat::kTextCenter) flags |= DT_CENTER;
  if (format & plat::kTextVCenter) flags |= DT_VCENTER;
  if (format & plat::kTextSingleLine) flags |= DT_SINGLELINE;
  if (format & plat::kTextEndEllipsis) flags |= DT_END_ELLIPSIS;
  return flags;
}

}  // namespace

MemoryDc::MemoryDc(UniqueDc dc, UniqueBitmap bitmap) : m_dc(std::move(dc)), m_bitmap(std::move(bitmap)) {
  // The displaced bitmap is kept for Free to put back. With either handle missing nothing is
  // selected and m_oldBitmap stays null.
  if (m_dc && m_bitmap) m_oldBitmap = SelectObject(m_dc.Get(), m_bitmap.Get());
}

MemoryDc::~MemoryDc() {
  Free();
}

MemoryDc& MemoryDc::operator=(MemoryDc&& other) noexcept {
  if (this != &other) {
    // First, while m_oldBitmap still belongs to the context held here: once it is overwritten, the
    // old context could not get its own bitmap back.
    Free();
    m_dc = std::move(other.m_dc);
    m_bitmap = std::move(other.m_bitmap);
    m_oldBitmap = std::exchange(other.m_oldBitmap, nullptr);
  }
  return *this;
}

void MemoryDc::Free() {
  // The bitmap leaves the context before either is deleted.
  if (m_dc && m_oldBitmap) SelectObject(m_dc.Get(), m_oldBitmap);
  m_oldBitmap = nullptr;
  m_dc.Reset();
  m_bitmap.Reset();
}

MemoryDc CreateBufferDC(int cx, int cy) {
  WindowDc screen(nullptr);
  if (!screen.Get()) throw std::runtime_error("GetDC调用失败");
  // Compatible with the screen, not with a new memory context, which would give a monochrome
  // bitmap. Sizes below 1 become 1, so an empty canvas still has a bitmap to draw on.
  UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), cx > 0 ? cx : 1, cy > 0 ? cy : 1));
  if (!bitmap) throw std::runtime_error("CreateCompatibleBitmap调用失败");
  UniqueDc dc(CreateCompatibleDC(screen.Get()));
  if (!dc) throw std::runtime_error("CreateCompatibleDC调用失败");
  return MemoryDc(std::move(dc), std::move(bitmap));
}

MemoryDc CreateDCForBitmap(UniqueBitmap bitmap) {
  WindowDc screen(nullptr);
  if (!screen.Get()) throw std::runtime_error("GetDC调用失败");
  UniqueDc dc(CreateCompatibleDC(screen.Get()));
  if (!dc) throw std::runtime_error("CreateCompatibleDC调用失败");
  return MemoryDc(std::move(dc), std::move(bitmap));
}

std::unique_ptr<GdiCanvas> GdiCanvas::CopyAt(int dpi) const {
  std::unique_ptr<GdiCanvas> copy = CreateBuffer(m_size, dpi);
  const Rect whole{0, 0, m_size.cx, m_size.cy};
  // The logical rectangle is the same on both sides, so the difference in DPI alone sets the
  // stretch: 100 x 20 at 96 dpi fills 150 x 30 device pixels at 144.
  copy->Blit(whole, *this, whole);
  return copy;
}

std::unique_ptr<GdiCanvas> GdiCanvas::CreateBuffer(Size size, int dpi) {
  std::unique_ptr<GdiCanvas> canvas(new GdiCanvas());
  canvas->m_size = {size.cx > 0 ? size.cx : 0, size.cy > 0 ? size.cy : 0};
  canvas->m_dpi = dpi > 0 ? dpi : kDesignDpi;
  const Size device = DpiScale{canvas->m_dpi}.ToDevice(canvas->m_size);
  canvas->m_buffer = CreateBufferDC(device.cx, device.cy);
  // Borrowed from m_buffer, which stays the owner. m_fonts is declared later and so destroyed
  // earlier, which is why the destructor must deselect the font itself.
  canvas->m_dc = canvas->m_buffer.Get();
  return canvas;
}

GdiCanvas::~GdiCanvas() {
  // Fonts leave the context before they are deleted.
  if (m_fontSelected && m_dc) SelectObject(m_dc, m_oldFont);
}

void GdiCanvas::FillRect(const Rect& logical, Color c) {
  const Rect r = Dev(logical);
  FillBox(m_dc, r.left, r.top, r.Width(), r.Height(), ToColorRef(c));
}

void GdiCanvas::FrameRect(const Rect& logical, Color c) {
  if (logical.Width() <= 0 || logical.Height() <= 0) return;
  // One logical pixel wide: the edges of the rectangle one pixel in, at
  // the device's scale.
  const Rect r = Dev(logical);
  // At 192 dpi a frame of 0, 0, 10, 10 has outer edges at 0 and 20 and inner edges at 2 and 18, so
  // each side is 2 device pixels thick.
  const Rect in = Dev({logical.left + 1, logical.top + 1, logical.right - 1, logical.bottom - 1});
  const COLORREF color = ToColorRef(c);
  FillBox(m_dc, r.left, r.top, r.Width(), in.top - r.top, color);
  FillBox(m_dc, r.left, in.bottom, r.Width(), r.bottom - in.bottom, color);
  FillBox(m_dc, r.left, r.top, in.left - r.left, r.Height(), color);
  FillBox(m_dc, in.right, r.top, r.right - in.right, r.Height(), color);
}

void GdiCanvas::DrawLine(Point from, Point to, Color c) {
  if (m_dpi != kDesignDpi) {
    // A straight line one logical pixel wide: the logical pixels it covers,
    // from `from` up to, not including, `to` (in either direction).
    auto span = [](int a, int b) { return a <= b ? std::pair{a, b} : std::pair{b + 1, a + 1}; };
    if (from.y == to.y && from.x != to.x) {
      // Right to left, from 5 to 2, span gives 3 to 6: pixels 5, 4 and 3, without 2, as LineTo
      // leaves out its end point.
      const auto [l, r] = span(from.x, to.x);
      FillRect({l, from.y, r, from.y + 1}, c);
      return;
    }
    if (from.x == to.x && from.y != to.y) {
      const auto [t, b] = span(from.y, to.y);
      FillRect({from.x, t, from.x + 1, b}, c);
      return;
    }
  }
  const Point a = DpiScale{m_dpi}.ToDevice(from);
  const Point b = DpiScale{m_dpi}.ToDevice(to);
  UniqueHandle<GdiTraits<HPEN>> pen(
      CreatePen(PS_SOLID, twips::Nearest(DpiScale{m_dpi}.Factor()), ToColorRef(c)));
  SelectObjectScope select(m_dc, pen.Get());
  MoveToEx(m_dc, a.x, a.y, nullptr);
  LineTo(m_dc, b.x, b.y);
}

void GdiCanvas::Blit(const Rect& logicalDst, const plat::Surface& src, const Rect& logicalSrc,
                     const plat::BlitOptions& options) {
  if (logicalDst.Width() <= 0 || logicalDst.Height() <= 0 || logicalSrc.Width() <= 0 ||
      logicalSrc.Height() <= 0)
    return;
  const auto* source = dynamic_cast<const GdiSource*>(&src);
  if (!source) return;
  const SourcePixels pixels = source->PixelsFor(m_dpi);
  if (!pixels.dc) return;
  HDC from = pixels.dc;
  // Both in their own device pixels: equal sizes copy pixel for pixel.
  const Rect dst = Dev(logicalDst);
  const Rect srcRect = DpiScale{pixels.dpi}.ToDevice(logicalSrc);
  if (dst.Width() <= 0 || dst.Height() <= 0 || srcRect.Width() <= 0 || srcRect.Height() <= 0) return;
  // A key colour wins over alpha. TransparentBlt and AlphaBlend stretch by themselves, so only the
  // plain copies need to compare sizes.
  if (options.key) {
    TransparentBlt(m_dc, dst.left, dst.top, dst.Width(), dst.Height(), from, srcRect.left, srcRect.top,
                   srcRect.Width(), srcRect.Height(), ToColorRef(*options.key));
  } else if (pixels.alpha) {
    // 255 leaves the pixels' own alpha as the only factor; AC_SRC_ALPHA expects colours already
    // multiplied by it.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(m_dc, dst.left, dst.top, dst.Width(), dst.Height(), from, srcRect.left, srcRect.top,
               srcRect.Width(), srcRect.Height(), blend);
  } else if (dst.Width() == srcRect.Width() && dst.Height() == srcRect.Height()) {
    BitBlt(m_dc, dst.left, dst.top, dst.Width(), dst.Height(), from, srcRect.left, srcRect.top, SRCCOPY);
  } else {
    const int old =
        SetStretchBltMode(m_dc, options.stretch == plat::StretchMode::Smooth ? HALFTONE : COLORONCOLOR);
    // HALFTONE calls for the brush origin to be set again after the mode changes, or brushes may
    // be misaligned.
    if (options.stretch == plat::StretchMode::Smooth) SetBrushOrgEx(m_dc, 0, 0, nullptr);
    StretchBlt(m_dc, dst.left, dst.top, dst.Width(), dst.Height(), from, srcRect.left, srcRect.top,
               srcRect.Width(), srcRect.Height(), SRCCOPY);
    SetStretchBltMode(m_dc, old);
  }
}

UniqueFont CreateFontFromSpec(const plat::FontSpec& font, int dpi) {
  LOGFONTA lf{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  // Canvases draw in logical pixels: the heights are first taken to 96
  // dots per inch. The stock font is made once for the system's DPI, not
  // for any window's, so it is the system's DPI that is divided out here;
  // the canvas's own DPI is applied below.
  if (const int systemDpi = SystemDpi(); systemDpi != kDesignDpi)
    lf.lfHeight = MulDiv(lf.lfHeight, kDesignDpi, systemDpi);
  if (!font.face.empty()) {
    const std::string face = Utf8ToAnsi(font.face);
    lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  }
  // Negative heights measure the characters without internal leading. 9 points give -12 at 96 dpi,
  // which the next step takes to -18 at 144. Zero points keep the stock height.
  if (font.pointSize > 0) lf.lfHeight = -MulDiv(font.pointSize, kDesignDpi, 72);
  if (dpi > 0 && dpi != kDesignDpi) lf.lfHeight = MulDiv(lf.lfHeight, dpi, kDesignDpi);
  lf.lfWeight = font.weight;
  lf.lfItalic = font.italic ? TRUE : FALSE;
  lf.lfUnderline = font.underline ? TRUE : FALSE;
  return UniqueFont(CreateFontIndirectA(&lf));
}

HFONT GdiCanvas::FontFor(const plat::FontSpec& font) {
  // Fonts are never evicted, since the one selected in the context must not be deleted. Handles
  // already given out stay good when the vector grows.
  for (auto& entry : m_fonts)
    if (entry.first == font) return entry.second.Get();
  m_fonts.emplace_back(font, CreateFontFromSpec(font, m_dpi));
  return m_fonts.back().second.Get();
}

void GdiCanvas::UseFont(HFONT font) {
  HGDIOBJ old = SelectObject(m_dc, font);
  // Only the first font displaced is the context's own; later ones come from m_fonts and must not
  // be restored by the destructor.
  if (!m_fontSelected) {
    m_oldFont = old;
    m_fontSelected = true;
  }
}

const std::string& GdiCanvas::AnsiOf(std::string_view utf8) {
  // Captions repeat at every repaint; converting them once saves an
  // allocation per caption per repaint.
  for (const auto& [from, to] : m_ansi)
    if (from == utf8) return to;
  // The cache is emptied whole at 256 entries. Clearing or growing it ends references returned
  // earlier, so a caller must finish with one text before asking for the next.
  if (m_ansi.size() >= kAnsiCacheSize) m_ansi.clear();
  m_ansi.emplace_back(std::string(utf8), Utf8ToAnsi(utf8));
  return m_ansi.back().second;
}

void GdiCanvas::DrawText(std::string_view utf8, const Rect& r, const plat::FontSpec& font, Color color,
                         unsigned format) {
  UseFont(FontFor(font));
  SetBkMode(m_dc, TRANSPARENT);
  SetTextColor(m_dc, ToColorRef(color));
  const Rect d = Dev(r);
  RECT rc{d.left, d.top, d.right, d.bottom};
  DrawTextA(m_dc, AnsiOf(utf8).c_str(), -1, &rc, ToDrawTextFlags(format));
}

Size GdiCanvas::TextExtent(std::string_view utf8, const plat::FontSpec& font) {
  UseFont(FontFor(font));
  const std::string& ansi = AnsiOf(utf8);
  SIZE size{};
  // Measured up to the first zero byte, as DrawText draws it. The size stays zero if the call
  // fails.
  GetTextExtentPoint32A(m_dc, ansi.c_str(), lstrlenA(ansi.c_str()), &size);
  return DpiScale{m_dpi}.ToLogical(Size{size.cx, size.cy});
}

void GdiCanvas::SetClip(const std::optional<Rect>& r) {
  if (!r) {
    SelectClipRgn(m_dc, nullptr);
    return;
  }
  const Rect d = Dev(*r);
  UniqueRgn region(CreateRectRgn(d.left, d.top, d.right, d.bottom));
  SelectClipRgn(m_dc, region.Get());  // the context keeps its own copy
}

// GDI draws this rectangle by XOR, so a second call with the same one erases it.
void GdiCanvas::DrawFocusRect(const Rect& r) {
  const Rect d = Dev(r);
  const RECT rc{d.left, d.top, d.right, d.bottom};
  ::DrawFocusRect(m_dc, &rc);
}

GdiGraphics::GdiGraphics(HINSTANCE instance) : m_instance(instance), m_dpi(SystemDpi()) {}

std::unique_ptr<plat::Canvas> GdiGraphics::CreateBuffer(Size size) {
  return GdiCanvas::CreateBuffer(size, m_dpi);
}

std::unique_ptr<plat::Image> GdiGraphics::LoadBitmapResource(int id) {
  return GdiPicture::Load(m_instance, "BITMAP", id);
}

std::unique_ptr<plat::Image> GdiGraphics::LoadPngResource(int id) {
  return GdiPicture::Load(m_instance, "PNG", id);
}

// The window's DPI is read at each call, so a buffer made after a scale change has the new scale,
// while older buffers keep theirs.
std::unique_ptr<plat::Canvas> WindowGraphics::CreateBuffer(Size size) {
  return GdiCanvas::CreateBuffer(size, WindowDpi(m_hwnd));
}

}  // namespace brek::win32
