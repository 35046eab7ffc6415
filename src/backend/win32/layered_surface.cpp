#include "backend/win32/layered_surface.h"

#include <objidl.h>
// GDI+ is used through its flat interface.
#include <gdiplus.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/public_data.h"
#include "backend/win32/shape_region.h"
#include "backend/win32/win_app.h"
#include "controls/shape_runs.h"

namespace brek::win32 {

using namespace Gdiplus::DllExports;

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

struct DecodedPng {
  UniqueHGlobal memory;  // the resource's bytes; the stream does not own it
  ComPtr<IStream> stream;
  Gdiplus::GpImage* image = nullptr;
};

DecodedPng* LoadPngResource(int id) {
  WinApp& app = TheApp();
  const auto bytes = app.FindResource("PNG", id);
  if (!bytes) {
    LogMissingPicture(app, "PublicData.LoadPngResource", "PNG", id);
    return nullptr;
  }
  auto* png = new DecodedPng;
  png->memory.Reset(GlobalAlloc(GMEM_FIXED, bytes->size()));
  IStream* stream = nullptr;
  if (png->memory) {
    std::memcpy(png->memory.Get(), bytes->data(), bytes->size());
    if (SUCCEEDED(CreateStreamOnHGlobal(png->memory.Get(), FALSE, &stream))) png->stream.Reset(stream);
  }
  if (!png->stream || GdipLoadImageFromStream(png->stream.Get(), &png->image) != Gdiplus::Ok) {
    LogUndecodablePicture(app, "PublicData.LoadPngResource", "PNG", id);
    png->image = nullptr;
    DisposePng(png);
    return nullptr;
  }
  return png;
}

void DisposePng(DecodedPng* png) {
  if (!png) return;
  if (png->image) GdipDisposeImage(png->image);
  delete png;  // then the stream, then the memory block
}

void* PngImage(DecodedPng* png) {
  return png ? png->image : nullptr;
}

void LayeredSurface::Show(HWND hwnd, int pngId) {
  Release();
  SetWindowLongPtrA(hwnd, GWL_EXSTYLE, GetWindowLongPtrA(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);

  Gdiplus::GdiplusStartupInput input;  // version 1, no callback, no suppression
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);

  m_image = LoadPngResource(pngId);
  UINT width = 0, height = 0;
  if (m_image) {
    GdipGetImageWidth(m_image->image, &width);
    GdipGetImageHeight(m_image->image, &height);
  }
  if (width == 0 || height == 0) return;  // the window stays without a picture

  WindowDc windowDc(hwnd);
  m_memDc.Reset(CreateCompatibleDC(windowDc.Get()));
  // A 32-bit top-down DIB keeps the picture's alpha for the system to blend.
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
  bmi.bmiHeader.biWidth = static_cast<LONG>(width);
  bmi.bmiHeader.biHeight = -static_cast<LONG>(height);
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  m_bitmap.Reset(CreateDIBSection(windowDc.Get(), &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!m_memDc || !m_bitmap || !bits) return;
  m_oldBitmap = SelectObject(m_memDc.Get(), m_bitmap.Get());

  // Draw through a GDI+ bitmap over the DIB's own pixels, premultiplied as
  // the layered window expects.
  Gdiplus::GpBitmap* target = nullptr;
  GdipCreateBitmapFromScan0(static_cast<INT>(width), static_cast<INT>(height), static_cast<INT>(width * 4),
                            PixelFormat32bppPARGB, static_cast<BYTE*>(bits), &target);
  Gdiplus::GpGraphics* graphics = nullptr;
  if (target && GdipGetImageGraphicsContext(target, &graphics) == Gdiplus::Ok) {
    GdipSetCompositingMode(graphics, Gdiplus::CompositingModeSourceCopy);
    GdipDrawImageRectI(graphics, m_image->image, 0, 0, static_cast<INT>(width), static_cast<INT>(height));
    GdipFlush(graphics, Gdiplus::FlushIntentionSync);
    GdipDeleteGraphics(graphics);
  }
  if (target) GdipDisposeImage(target);

  SIZE size{static_cast<LONG>(width), static_cast<LONG>(height)};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(hwnd, windowDc.Get(), nullptr, &size, m_memDc.Get(), &source, 0, &blend, ULW_ALPHA);
  // The window owns the region from here on.
  SetWindowRgn(hwnd,
               RegionOfCoveredPixels(static_cast<const std::uint32_t*>(bits), static_cast<int>(width),
                                     static_cast<int>(height)),
               TRUE);
}

void LayeredSurface::Release() {
  DisposePng(m_image);
  m_image = nullptr;
  if (m_gdiplusToken) Gdiplus::GdiplusShutdown(m_gdiplusToken);
  m_gdiplusToken = 0;
  if (m_oldBitmap) SelectObject(m_memDc.Get(), m_oldBitmap);
  m_oldBitmap = nullptr;
  m_bitmap.Reset();
  m_memDc.Reset();
}

}  // namespace brek::win32
