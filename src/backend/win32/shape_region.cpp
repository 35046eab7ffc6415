/*
 * Builds window regions from logical measures and scales them to the window's dpi. A list of
 * rectangles becomes one region in a single call, which the caller then owns. A rounded rectangle
 * is remembered in window properties instead, so that ReapplyLogicalShape can build it afresh at
 * another scale until ForgetLogicalShape removes the numbers.
 */
#include "backend/win32/shape_region.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "backend/win32/dpi.h"

namespace brek::win32 {

namespace {

// The shape's numbers, kept as properties of the window.
constexpr const char* kShapeProps[] = {"BrekmoorShapeRight", "BrekmoorShapeBottom", "BrekmoorShapeEw",
                                       "BrekmoorShapeEh"};

}  // namespace

HRGN RegionOfRuns(const std::vector<Rect>& runs, Size size, int dpi) {
  const DpiScale scale{dpi};
  // At the design scale the runs already are device pixels and need no scaled copy.
  if (scale.IsDesign()) return RegionOfRuns(runs, size);
  std::vector<Rect> device;
  device.reserve(runs.size());
  for (const Rect& r : runs) device.push_back(scale.ToDevice(r));
  return RegionOfRuns(device, scale.ToDevice(size));
}

void SetLogicalRoundRectRegion(HWND hwnd, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  const int values[] = {right, bottom, ellipseWidth, ellipseHeight};
  // A right edge of 300 is kept as 301 and read back as 300. A value of -1 would be stored as 0
  // and read as missing, so it cannot be used.
  for (int i = 0; i < 4; ++i)
    SetPropA(hwnd, kShapeProps[i], reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(values[i] + 1)));
  ReapplyLogicalShape(hwnd);
}

void ReapplyLogicalShape(HWND hwnd) {
  int values[4] = {};
  for (int i = 0; i < 4; ++i) {
    // Stored one up, so that a kept 0 differs from no property.
    const auto stored = reinterpret_cast<std::intptr_t>(GetPropA(hwnd, kShapeProps[i]));
    // A window without the complete set of numbers keeps the region it has, so calling this for
    // one that never had a shape changes nothing.
    if (stored == 0) return;
    values[i] = static_cast<int>(stored - 1);
  }
  // Scaling starts from the logical numbers each time, so rounding does not add up over several
  // changes of dpi.
  const DpiScale scale = ScaleOf(hwnd);
  // The window owns the region from here on.
  SetWindowRgn(hwnd,
               CreateRoundRectRgn(0, 0, scale.ToDevice(values[0]), scale.ToDevice(values[1]),
                                  scale.ToDevice(values[2]), scale.ToDevice(values[3])),
               TRUE);
}

// Only the numbers go; the region on the window stays until something else replaces it.
void ForgetLogicalShape(HWND hwnd) {
  if (!hwnd) return;
  for (const char* prop : kShapeProps) RemovePropA(hwnd, prop);
}

HRGN RegionOfRuns(const std::vector<Rect>& runs, Size size) {
  // One call with every rectangle: combining them one by one costs a
  // region copy per run.
  std::vector<RECT> rects;
  rects.reserve(runs.size());
  for (const Rect& r : runs) rects.push_back({r.left, r.top, r.right, r.bottom});
  // The header and the rectangles must lie in one block: three runs take 32 + 3 * 16 = 80 bytes.
  std::vector<std::byte> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(rects.size());
  header->nRgnSize = static_cast<DWORD>(rects.size()) * static_cast<DWORD>(sizeof(RECT));
  // The bounds come from the given size and not from the runs, so the runs should lie within it.
  header->rcBound = {0, 0, size.cx, size.cy};
  if (!rects.empty())
    std::memcpy(data.data() + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
  // No transform is passed because the rectangles are in their final coordinates. The result is
  // null when the region cannot be made.
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
}

}  // namespace brek::win32
