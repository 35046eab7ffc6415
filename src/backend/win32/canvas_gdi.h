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

// The pixels of a source as one target copies them.
struct SourcePixels {
  HDC dc = nullptr;
  // Dots per inch of the pixels: the source's logical size times dpi / 96
  // is the size of its bitmap.
  int dpi = 96;
  // Premultiplied alpha in the pixels: copies blend it.
  bool alpha = false;
};

// A surface that a GDI canvas can copy from.
class GdiSource {
 public:
  virtual ~GdiSource() = default;
  // The pixels to copy onto a target of targetDpi: a buffer has one set,
  // a picture answers with the artwork set of the target's scale.
  virtual SourcePixels PixelsFor(int targetDpi) const = 0;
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
  SourcePixels PixelsFor(int /*targetDpi*/) const override { return {m_dc, m_dpi, false}; }
  int Dpi() const { return m_dpi; }
  // A buffer of the same logical size at dpi holding this one's pixels,
  // stretched: what a window shows until it draws again at its new scale.
  std::unique_ptr<GdiCanvas> CopyAt(int dpi) const;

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
  // Buffers at the system's scale (for drawing that belongs to no window;
  // a window's own buffers come from its WindowGraphics).
  explicit GdiGraphics(HINSTANCE instance);
  std::unique_ptr<plat::Canvas> CreateBuffer(Size size) override;
  // The RT_BITMAP resource (LoadBitmapA) with its "BITMAP_150" and
  // "BITMAP_200" sets, as a GdiPicture.
  std::unique_ptr<plat::Image> LoadBitmapResource(int id) override;
  // The "PNG" resource with its scaled sets, each decoded by GDI+ into a
  // premultiplied 32-bit DIB, as a GdiPicture.
  std::unique_ptr<plat::Image> LoadPngResource(int id) override;

 private:
  HINSTANCE m_instance;
  int m_dpi;
};

// The graphics service as one window sees it: buffers at the window's scale
// at the time they are made (a host makes its control draw again when the
// scale changes); pictures from the shared service, since each picture
// follows the scale of whatever it is drawn on.
class WindowGraphics final : public plat::Graphics {
 public:
  explicit WindowGraphics(plat::Graphics& shared) : m_shared(shared) {}
  // Until a window is set, buffers are at the system's scale.
  void SetWindow(HWND hwnd) { m_hwnd = hwnd; }
  std::unique_ptr<plat::Canvas> CreateBuffer(Size size) override;
  std::unique_ptr<plat::Image> LoadBitmapResource(int id) override { return m_shared.LoadBitmapResource(id); }
  std::unique_ptr<plat::Image> LoadPngResource(int id) override { return m_shared.LoadPngResource(id); }

 private:
  plat::Graphics& m_shared;
  HWND m_hwnd = nullptr;
};

}  // namespace brek::win32
