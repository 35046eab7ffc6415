#pragma once
// The canvas over GDI: off-screen buffers are memory device contexts with a
// screen-compatible bitmap selected, a window's canvas wraps a paint or
// window device context. Text goes out through the ANSI functions.
#include "backend/win32/win.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/win32/dpi.h"
#include "backend/win32/handles.h"
#include "platform/canvas.h"

namespace brek::win32 {

class GdiplusSession;

// A surface that a GDI canvas can copy from.
class GdiSource {
 public:
  virtual ~GdiSource() = default;
  virtual HDC SourceDc() const = 0;
  // Premultiplied alpha in the source's pixels: copies blend it.
  virtual bool HasAlpha() const { return false; }
  // Dots per inch of the source's pixels: its logical size times dpi / 96
  // is the size of its bitmap.
  virtual int Dpi() const { return 96; }
};

// A memory device context holding a bitmap; frees both (the bitmap after
// the context), as the strip's skin and buffer contexts are freed.
class MemoryDc {
 public:
  MemoryDc() = default;
  MemoryDc(UniqueDc dc, UniqueBitmap bitmap);
  ~MemoryDc();
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  MemoryDc(MemoryDc&&) noexcept = default;
  MemoryDc& operator=(MemoryDc&&) noexcept;
  HDC Get() const { return m_dc.Get(); }

 private:
  void Free();
  UniqueDc m_dc;
  UniqueBitmap m_bitmap;
  HGDIOBJ m_oldBitmap = nullptr;
};

// A memory context compatible with the screen with a new cx x cy bitmap
// selected. Throws std::runtime_error with "GetDC调用失败",
// "CreateCompatibleBitmap调用失败" or "CreateCompatibleDC调用失败".
MemoryDc CreateBufferDC(int cx, int cy);
// A memory context compatible with the screen holding the bitmap (owned).
MemoryDc CreateDCForBitmap(UniqueBitmap bitmap);

// A picture: size in logical pixels, its bitmap drawn at dpi.
class GdiImage final : public plat::Image, public GdiSource {
 public:
  GdiImage(MemoryDc dc, Size size, bool alpha = false, int dpi = 96)
      : m_dc(std::move(dc)), m_size(size), m_alpha(alpha), m_dpi(dpi) {}
  Size GetSize() const override { return m_size; }
  HDC SourceDc() const override { return m_dc.Get(); }
  bool HasAlpha() const override { return m_alpha; }
  int Dpi() const override { return m_dpi; }

 private:
  MemoryDc m_dc;
  Size m_size;
  bool m_alpha;
  int m_dpi;
};

class GdiCanvas final : public plat::Canvas, public GdiSource {
 public:
  // Draws on dc (not owned), e.g. a paint or window context of that size.
  GdiCanvas(HDC dc, Size size) : m_dc(dc), m_size(size) {}
  // Draws in logical pixels (96 per inch) on dc, a context of dpi: every
  // position and length is taken to its device pixels, text is set at the
  // device's resolution. size is in logical pixels.
  GdiCanvas(HDC dc, Size size, int dpi) : m_dc(dc), m_size(size), m_dpi(dpi > 0 ? dpi : 96) {}
  // An off-screen buffer of the logical size at dpi, black at first (see
  // CreateBufferDC for failures).
  static std::unique_ptr<GdiCanvas> CreateBuffer(Size size, int dpi = 96);
  ~GdiCanvas() override;
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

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

  HDC Dc() const { return m_dc; }
  HDC SourceDc() const override { return m_dc; }
  int Dpi() const override { return m_dpi; }

 private:
  GdiCanvas() = default;
  HFONT FontFor(const plat::FontSpec& font);
  void UseFont(HFONT font);
  const std::string& AnsiOf(std::string_view utf8);
  Rect Dev(const Rect& r) const { return DpiScale{m_dpi}.ToDevice(r); }

  MemoryDc m_buffer;  // only for buffers
  HDC m_dc = nullptr;
  Size m_size;
  std::vector<std::pair<plat::FontSpec, UniqueFont>> m_fonts;
  HGDIOBJ m_oldFont = nullptr;
  bool m_fontSelected = false;
  int m_dpi = 96;
  static constexpr std::size_t kAnsiCacheSize = 256;
  std::vector<std::pair<std::string, std::string>> m_ansi;  // UTF-8 -> ANSI, recent texts
};

// The logical font of the system's default GUI font with the requested face,
// size and weight, for a context of dpi.
UniqueFont CreateFontFromSpec(const plat::FontSpec& font, int dpi = 96);

// Buffers and bitmap resources for the Windows backend.
class GdiGraphics final : public plat::Graphics {
 public:
  // Buffers and pictures at the system's scale: the artwork set it takes,
  // in bitmaps of its device pixels.
  explicit GdiGraphics(HINSTANCE instance);
  std::unique_ptr<plat::Canvas> CreateBuffer(Size size) override;
  // LoadBitmapA of the RT_BITMAP resource, selected into a memory context.
  std::unique_ptr<plat::Image> LoadBitmapResource(int id) override;
  // GDI+ decodes the "PNG" resource into a premultiplied 32-bit DIB.
  std::unique_ptr<plat::Image> LoadPngResource(int id) override;

 private:
  std::unique_ptr<plat::Image> LoadScaledPicture(std::string_view type, int id, bool alpha);

  HINSTANCE m_instance;
  int m_dpi;
  std::shared_ptr<GdiplusSession> m_gdiplus;  // from the first picture on
};

}  // namespace brek::win32
