/*
 * Turns PNG resources into GDI+ images and draws them as premultiplied 32-bit pixels. The loaders
 * find the resource's bytes and Decode copies them into a memory block, opens a stream on it and
 * loads the image, all held together in one DecodedPng. PremultipliedBitmap then makes a DIB
 * section and has DrawPremultiplied fill it through a GDI+ bitmap laid over the same memory.
 */
#include "backend/win32/png_gdiplus.h"

#include <objidl.h>
// GDI+ is used through its flat interface.
#include <gdiplus.h>

#include <cstring>
#include <span>
#include <string>

#include "app/public_data.h"
#include "backend/win32/win_app.h"

namespace brek::win32 {

using namespace Gdiplus::DllExports;

namespace {

// Fits a free function of the flat interface to UniqueHandle; the function is a template argument,
// so a handle stores nothing but the pointer.
template <typename T, Gdiplus::GpStatus(WINGDIPAPI* Free)(T*)>
struct GdipTraits {
  using Handle = T*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { Free(h); }
};
using UniqueGpImage = UniqueHandle<GdipTraits<Gdiplus::GpImage, GdipDisposeImage>>;
using UniqueGpGraphics = UniqueHandle<GdipTraits<Gdiplus::GpGraphics, GdipDeleteGraphics>>;

}  // namespace

std::shared_ptr<GdiplusSession> GdiplusSession::Acquire() {
  // Pictures live on the user-interface thread only.
  static std::weak_ptr<GdiplusSession> running;
  // The weak pointer does not keep GDI+ running by itself: once the last holder is gone, lock()
  // gives nothing and a new session is started.
  if (auto session = running.lock()) return session;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;  // version 1, no callback, no suppression
  // A failed start is not remembered, so the next call tries again.
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return nullptr;
  std::shared_ptr<GdiplusSession> session(new GdiplusSession(token));
  running = session;
  return session;
}

GdiplusSession::~GdiplusSession() {
  Gdiplus::GdiplusShutdown(m_token);
}

// Members go in reverse order: the image, then the stream, the memory
// block, and the session last.
struct DecodedPng {
  // GDI+ may go back to the stream for as long as the image lives, so the stream and its bytes are
  // kept with it.
  std::shared_ptr<GdiplusSession> session;
  UniqueHGlobal memory;  // the resource's bytes; the stream does not own it
  ComPtr<IStream> stream;
  UniqueGpImage image;
};

// Defined here because DecodedPng is a complete type only in this file, and delete needs that to
// run its destructor.
void DecodedPngTraits::Close(DecodedPng* png) {
  delete png;
}

namespace {

UniquePng Decode(std::span<const std::byte> bytes) {
  UniquePng png(new DecodedPng);
  png.Get()->session = GdiplusSession::Acquire();
  png.Get()->memory.Reset(GlobalAlloc(GMEM_FIXED, bytes.size()));
  if (png.Get()->session && png.Get()->memory) {
    std::memcpy(png.Get()->memory.Get(), bytes.data(), bytes.size());
    if (FAILED(CreateStreamOnHGlobal(png.Get()->memory.Get(), FALSE, png.Get()->stream.Put())))
      png.Get()->stream.Forget();  // nothing to release
  }
  // An empty stream stands for every earlier failure too: no session, no memory or no stream.
  if (!png.Get()->stream ||
      GdipLoadImageFromStream(png.Get()->stream.Get(), png.Get()->image.Put()) != Gdiplus::Ok) {
    png.Get()->image.Forget();  // nothing was loaded
    // Leaving here destroys png, which gives back whatever had been acquired so far.
    return {};
  }
  return png;
}

}  // namespace

UniquePng LoadPngResource(int id) {
  WinApp& app = TheApp();
  const auto bytes = app.FindResource("PNG", id);
  if (!bytes) {
    LogMissingPicture(app, "PublicData.LoadPngResource", "PNG", id);
    return {};
  }
  UniquePng png = Decode(*bytes);
  if (!png) LogUndecodablePicture(app, "PublicData.LoadPngResource", "PNG", id);
  return png;
}

UniquePng LoadPngResourceOfType(std::string_view type, int id) {
  // Scaled artwork is optional, so a missing resource is an ordinary answer here and the caller
  // falls back.
  const auto bytes = TheApp().FindResource(type, id);
  return bytes ? Decode(*bytes) : UniquePng{};
}

UniqueBitmap PremultipliedBitmap(const DecodedPng& png) {
  const Size size = PngSize(png);
  if (size.cx <= 0 || size.cy <= 0) return {};
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
  bmi.bmiHeader.biWidth = size.cx;
  // A negative height puts the top row first in memory, which matches the positive stride used in
  // DrawPremultiplied.
  bmi.bmiHeader.biHeight = -size.cy;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap dib(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib || !bits) return {};
  DrawPremultiplied(png, bits);
  return dib;
}

Size PngSize(const DecodedPng& png) {
  // Starting from zero makes a failed query read as an empty picture, which PremultipliedBitmap
  // turns away.
  UINT width = 0, height = 0;
  GdipGetImageWidth(png.image.Get(), &width);
  GdipGetImageHeight(png.image.Get(), &height);
  return {static_cast<int>(width), static_cast<int>(height)};
}

void DrawPremultiplied(const DecodedPng& png, void* bits) {
  DrawPremultiplied(png, bits, PngSize(png));
}

void DrawPremultiplied(const DecodedPng& png, void* bits, Size size) {
  // A GDI+ bitmap over the DIB's own pixels.
  Gdiplus::GpBitmap* target = nullptr;
  // Each pixel takes 4 bytes, so a row of 300 pixels has a stride of 1200 and needs no padding.
  // The bitmap borrows the caller's memory, which must hold cx * cy * 4 bytes until this function
  // returns.
  GdipCreateBitmapFromScan0(size.cx, size.cy, size.cx * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits),
                            &target);
  // Declared before the graphics, so the graphics is deleted first and never outlives the bitmap
  // it draws on.
  UniqueGpImage targetImage(target);
  UniqueGpGraphics graphics;
  if (!target || GdipGetImageGraphicsContext(target, graphics.Put()) != Gdiplus::Ok) return;
  // Source copy replaces the old pixels, alpha included; the default mode would blend the picture
  // with what the memory held.
  GdipSetCompositingMode(graphics.Get(), Gdiplus::CompositingModeSourceCopy);
  GdipDrawImageRectI(graphics.Get(), png.image.Get(), 0, 0, size.cx, size.cy);
  // Waits until the drawing is done, as the caller reads the memory directly afterwards.
  GdipFlush(graphics.Get(), Gdiplus::FlushIntentionSync);
}

}  // namespace brek::win32
