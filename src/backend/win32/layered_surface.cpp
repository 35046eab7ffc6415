#include "backend/win32/layered_surface.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "backend/win32/dpi.h"
#include "backend/win32/shape_region.h"
#include "controls/scale.h"
#include "controls/shape_runs.h"
#include "controls/twips.h"

namespace brek::win32 {
namespace {

// The region of the pixels whose alpha is not zero. The system already lets
// presses on fully transparent pixels of a layered window through; the
// region makes that hold wherever hit testing ignores the alpha channel.
HRGN RegionOfCoveredPixels(const std::uint32_t* pixels, int width, int height) {
  return RegionOfRuns(ShapeRuns({width, height},
                                [&](int x, int y) {
                                  return (pixels[static_cast<std::ptrdiff_t>(y) * width + x] >> 24) != 0;
                                }),
                      {width, height});
}

}  // namespace

void LayeredSurface::Show(HWND hwnd, int pngId) {
  Release();
  SetWindowLongPtrA(hwnd, GWL_EXSTYLE, GetWindowLongPtrA(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);

  // The artwork set of the window's scale, drawn at its factor (pixel for
  // pixel when the scale is the set's); the 1x picture when the program
  // lacks that set.
  const scale::Artwork art = ScaleOf(hwnd).Artwork();
  m_pngId = pngId;
  m_setPercent = scale::kSet100;
  double factor = ScaleOf(hwnd).Factor();
  if (art.setPercent != scale::kSet100) {
    m_image = LoadPngResourceOfType(scale::ResourceType("PNG", art.setPercent), pngId);
    if (m_image) {
      m_setPercent = art.setPercent;
      factor = art.drawFactor;
    }
  }
  if (!m_image) m_image = LoadPngResource(pngId);
  const Size drawn = m_image ? PngSize(*m_image.Get()) : Size{};
  const Size pictureSize{twips::Nearest(drawn.cx * factor), twips::Nearest(drawn.cy * factor)};
  const UINT width = static_cast<UINT>(pictureSize.cx > 0 ? pictureSize.cx : 0);
  const UINT height = static_cast<UINT>(pictureSize.cy > 0 ? pictureSize.cy : 0);
  if (width == 0 || height == 0) return;  // the window stays without a picture

  WindowDc windowDc(hwnd);
  // A 32-bit top-down DIB keeps the picture's alpha for the system to blend.
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
  bmi.bmiHeader.biWidth = static_cast<LONG>(width);
  bmi.bmiHeader.biHeight = -static_cast<LONG>(height);
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap dib(CreateDIBSection(windowDc.Get(), &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
  UniqueDc memDc(CreateCompatibleDC(windowDc.Get()));
  if (!memDc || !dib || !bits) return;
  m_picture = MemoryDc(std::move(memDc), std::move(dib));
  DrawPremultiplied(*m_image.Get(), bits, pictureSize);

  SIZE size{static_cast<LONG>(width), static_cast<LONG>(height)};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(hwnd, windowDc.Get(), nullptr, &size, m_picture.Get(), &source, 0, &blend, ULW_ALPHA);
  // The window owns the region from here on.
  SetWindowRgn(hwnd,
               RegionOfCoveredPixels(static_cast<const std::uint32_t*>(bits), static_cast<int>(width),
                                     static_cast<int>(height)),
               TRUE);
}

void LayeredSurface::Release() {
  m_image.Reset();  // and with the last picture, GDI+
  m_pngId = 0;
  m_setPercent = 0;
  m_picture = MemoryDc();
}

}  // namespace brek::win32
