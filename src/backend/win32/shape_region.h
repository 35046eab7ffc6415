#pragma once
// Window regions from the core's shape runs.
#include "backend/win32/win.h"

#include <vector>

#include "platform/types.h"

namespace brek::win32 {

// A region of the runs within (0, 0)-size; the caller owns it.
HRGN RegionOfRuns(const std::vector<Rect>& runs, Size size);

}  // namespace brek::win32
