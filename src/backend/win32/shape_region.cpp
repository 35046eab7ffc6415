#include "backend/win32/shape_region.h"

#include <cstddef>
#include <cstring>

namespace brek::win32 {

HRGN RegionOfRuns(const std::vector<Rect>& runs, Size size) {
  // One call with every rectangle: combining them one by one costs a
  // region copy per run.
  std::vector<RECT> rects;
  rects.reserve(runs.size());
  for (const Rect& r : runs) rects.push_back({r.left, r.top, r.right, r.bottom});
  std::vector<std::byte> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(rects.size());
  header->nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  header->rcBound = {0, 0, size.cx, size.cy};
  if (!rects.empty())
    std::memcpy(data.data() + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
}

}  // namespace brek::win32
