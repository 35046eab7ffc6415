#pragma once
// What a window shown as a picture owns: the memory DC with its bitmap, the
// GDI+ session and the decoded picture with the memory behind it.
#include "backend/win32/win.h"

#include <cstdint>

#include "backend/win32/handles.h"

namespace brek::win32 {

struct DecodedPng;  // GDI+ image with its stream and memory block

class LayeredSurface {
 public:
  LayeredSurface() = default;
  ~LayeredSurface() { Release(); }
  LayeredSurface(const LayeredSurface&) = delete;
  LayeredSurface& operator=(const LayeredSurface&) = delete;

  // The window becomes exactly the "PNG" resource's picture.
  void Show(HWND hwnd, int pngId);
  // Frees everything Show created, in reverse order.
  void Release();

 private:
  UniqueDc m_memDc;
  HGDIOBJ m_oldBitmap = nullptr;
  UniqueBitmap m_bitmap;
  ULONG_PTR m_gdiplusToken = 0;
  DecodedPng* m_image = nullptr;
};

// Decodes the "PNG" resource with this id through GDI+ (which must be
// started). Returns nothing, and logs, when it is missing or does not decode.
DecodedPng* LoadPngResource(int id);
void DisposePng(DecodedPng* image);
// The GpImage* of a decoded picture.
void* PngImage(DecodedPng* image);

}  // namespace brek::win32
