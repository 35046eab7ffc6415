#pragma once
// What a window shown as a picture owns: the memory DC with its bitmap and
// the decoded picture (which holds the GDI+ session) with the memory behind
// it.
#include "backend/win32/win.h"

#include <cstdint>

#include "backend/win32/canvas_gdi.h"
#include "backend/win32/png_gdiplus.h"

namespace brek::win32 {

class LayeredSurface {
 public:
  LayeredSurface() = default;
  ~LayeredSurface() { Release(); }
  LayeredSurface(const LayeredSurface&) = delete;
  LayeredSurface& operator=(const LayeredSurface&) = delete;

  // The window becomes exactly the "PNG" resource's picture, at the
  // window's scale.
  void Show(HWND hwnd, int pngId);
  // Frees everything Show created, in reverse order.
  void Release();
  bool Active() const { return m_image.Get() != nullptr; }
  int PngId() const { return m_pngId; }
  // The artwork set (100, 150, 200) the picture came from; 0 for none.
  int SetPercent() const { return m_setPercent; }

 private:
  int m_pngId = 0;
  int m_setPercent = 0;
  MemoryDc m_picture;  // the DIB the window shows, selected into a memory context
  UniquePng m_image;
};

}  // namespace brek::win32
