#include "backend/win32/canvas_gdi.h"

#include <cstring>
#include <stdexcept>

#include "backend/win32/dpi.h"
#include "backend/win32/png_gdiplus.h"
#include "backend/win32/text.h"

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
  if (m_dc && m_bitmap) m_oldBitmap = SelectObject(m_dc.Get(), m_bitmap.Get());
}

MemoryDc::~MemoryDc() {
  Free();
}

MemoryDc& MemoryDc::operator=(MemoryDc&& other) noexcept {
  if (this != &other) {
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

std::unique_ptr<GdiCanvas> GdiCanvas::CreateBuffer(Size size) {
  std::unique_ptr<GdiCanvas> canvas(new GdiCanvas());
  canvas->m_size = {size.cx > 0 ? size.cx : 0, size.cy > 0 ? size.cy : 0};
  canvas->m_buffer = CreateBufferDC(canvas->m_size.cx, canvas->m_size.cy);
  canvas->m_dc = canvas->m_buffer.Get();
  return canvas;
}

GdiCanvas::GdiCanvas(HDC dc, Size size, int dpi) : m_dc(dc), m_size(size) {
  if (!dc || dpi == kDesignDpi || dpi <= 0) return;
  m_savedDc = SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, kDesignDpi, kDesignDpi, nullptr);
  SetViewportExtEx(dc, dpi, dpi, nullptr);
}

GdiCanvas::~GdiCanvas() {
  // Fonts leave the context before they are deleted.
  if (m_fontSelected && m_dc) SelectObject(m_dc, m_oldFont);
  if (m_savedDc) RestoreDC(m_dc, m_savedDc);
}

void GdiCanvas::FillRect(const Rect& r, Color c) {
  FillBox(m_dc, r.left, r.top, r.Width(), r.Height(), ToColorRef(c));
}

void GdiCanvas::FrameRect(const Rect& r, Color c) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  const COLORREF color = ToColorRef(c);
  FillBox(m_dc, r.left, r.top, r.Width(), 1, color);
  FillBox(m_dc, r.left, r.bottom - 1, r.Width(), 1, color);
  FillBox(m_dc, r.left, r.top, 1, r.Height(), color);
  FillBox(m_dc, r.right - 1, r.top, 1, r.Height(), color);
}

void GdiCanvas::DrawLine(Point from, Point to, Color c) {
  UniqueHandle<GdiTraits<HPEN>> pen(CreatePen(PS_SOLID, 1, ToColorRef(c)));
  SelectObjectScope select(m_dc, pen.Get());
  MoveToEx(m_dc, from.x, from.y, nullptr);
  LineTo(m_dc, to.x, to.y);
}

void GdiCanvas::Blit(const Rect& dst, const plat::Surface& src, const Rect& srcRect,
                     const plat::BlitOptions& options) {
  if (dst.Width() <= 0 || dst.Height() <= 0 || srcRect.Width() <= 0 || srcRect.Height() <= 0) return;
  const auto* source = dynamic_cast<const GdiSource*>(&src);
  if (!source || !source->SourceDc()) return;
  HDC from = source->SourceDc();
  if (options.key) {
    TransparentBlt(m_dc, dst.left, dst.top, dst.Width(), dst.Height(), from, srcRect.left, srcRect.top,
                   srcRect.Width(), srcRect.Height(), ToColorRef(*options.key));
  } else if (source->HasAlpha()) {
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(m_dc, dst.left, dst.top, dst.Width(), dst.Height(), from, srcRect.left, srcRect.top,
               srcRect.Width(), srcRect.Height(), blend);
  } else if (dst.Width() == srcRect.Width() && dst.Height() == srcRect.Height()) {
    BitBlt(m_dc, dst.left, dst.top, dst.Width(), dst.Height(), from, srcRect.left, srcRect.top, SRCCOPY);
  } else {
    const int old =
        SetStretchBltMode(m_dc, options.stretch == plat::StretchMode::Smooth ? HALFTONE : COLORONCOLOR);
    if (options.stretch == plat::StretchMode::Smooth) SetBrushOrgEx(m_dc, 0, 0, nullptr);
    StretchBlt(m_dc, dst.left, dst.top, dst.Width(), dst.Height(), from, srcRect.left, srcRect.top,
               srcRect.Width(), srcRect.Height(), SRCCOPY);
    SetStretchBltMode(m_dc, old);
  }
}

UniqueFont CreateFontFromSpec(const plat::FontSpec& font) {
  LOGFONTA lf{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  // Canvases draw in logical pixels: the heights are those at 96 dots per
  // inch whatever the screen's (the stock font's follows the screen).
  if (const int dpi = SystemDpi(); dpi != kDesignDpi) lf.lfHeight = MulDiv(lf.lfHeight, kDesignDpi, dpi);
  if (!font.face.empty()) {
    const std::string face = Utf8ToAnsi(font.face);
    lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  }
  if (font.pointSize > 0) lf.lfHeight = -MulDiv(font.pointSize, kDesignDpi, 72);
  lf.lfWeight = font.weight;
  lf.lfItalic = font.italic ? TRUE : FALSE;
  lf.lfUnderline = font.underline ? TRUE : FALSE;
  return UniqueFont(CreateFontIndirectA(&lf));
}

HFONT GdiCanvas::FontFor(const plat::FontSpec& font) {
  for (auto& entry : m_fonts)
    if (entry.first == font) return entry.second.Get();
  m_fonts.emplace_back(font, CreateFontFromSpec(font));
  return m_fonts.back().second.Get();
}

void GdiCanvas::UseFont(HFONT font) {
  HGDIOBJ old = SelectObject(m_dc, font);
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
  if (m_ansi.size() >= kAnsiCacheSize) m_ansi.clear();
  m_ansi.emplace_back(std::string(utf8), Utf8ToAnsi(utf8));
  return m_ansi.back().second;
}

void GdiCanvas::DrawText(std::string_view utf8, const Rect& r, const plat::FontSpec& font, Color color,
                         unsigned format) {
  UseFont(FontFor(font));
  SetBkMode(m_dc, TRANSPARENT);
  SetTextColor(m_dc, ToColorRef(color));
  RECT rc{r.left, r.top, r.right, r.bottom};
  DrawTextA(m_dc, AnsiOf(utf8).c_str(), -1, &rc, ToDrawTextFlags(format));
}

Size GdiCanvas::TextExtent(std::string_view utf8, const plat::FontSpec& font) {
  UseFont(FontFor(font));
  const std::string& ansi = AnsiOf(utf8);
  SIZE size{};
  GetTextExtentPoint32A(m_dc, ansi.c_str(), lstrlenA(ansi.c_str()), &size);
  return {size.cx, size.cy};
}

void GdiCanvas::SetClip(const std::optional<Rect>& r) {
  if (!r) {
    SelectClipRgn(m_dc, nullptr);
    return;
  }
  if (m_savedDc) {
    // A region is in device pixels; the rectangle goes through the mapping.
    SelectClipRgn(m_dc, nullptr);
    IntersectClipRect(m_dc, r->left, r->top, r->right, r->bottom);
    return;
  }
  UniqueRgn region(CreateRectRgn(r->left, r->top, r->right, r->bottom));
  SelectClipRgn(m_dc, region.Get());  // the context keeps its own copy
}

void GdiCanvas::DrawFocusRect(const Rect& r) {
  const RECT rc{r.left, r.top, r.right, r.bottom};
  ::DrawFocusRect(m_dc, &rc);
}

std::unique_ptr<plat::Canvas> GdiGraphics::CreateBuffer(Size size) {
  return GdiCanvas::CreateBuffer(size);
}

std::unique_ptr<plat::Image> GdiGraphics::LoadBitmapResource(int id) {
  UniqueBitmap bitmap(LoadBitmapA(m_instance, MAKEINTRESOURCEA(id)));
  if (!bitmap) return nullptr;
  BITMAP info{};
  GetObjectA(bitmap.Get(), sizeof info, &info);
  MemoryDc dc = CreateDCForBitmap(std::move(bitmap));
  return std::make_unique<GdiImage>(std::move(dc), Size{info.bmWidth, info.bmHeight});
}

std::unique_ptr<plat::Image> GdiGraphics::LoadPngResource(int id) {
  // One GDI+ session for the pictures of this object's lifetime, rather
  // than one per picture.
  if (!m_gdiplus) m_gdiplus = GdiplusSession::Acquire();
  if (!m_gdiplus) return nullptr;
  UniquePng png = win32::LoadPngResource(id);
  if (!png) return nullptr;
  const Size size = PngSize(*png.Get());
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
  bmi.bmiHeader.biWidth = size.cx;
  bmi.bmiHeader.biHeight = -size.cy;  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap dib(size.cx > 0 && size.cy > 0
                       ? CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0)
                       : nullptr);
  if (!dib || !bits) return nullptr;
  std::memset(bits, 0, static_cast<std::size_t>(size.cx) * size.cy * 4);
  DrawPremultiplied(*png.Get(), bits);
  GdiFlush();
  return std::make_unique<GdiImage>(CreateDCForBitmap(std::move(dib)), size, true);
}

}  // namespace brek::win32
