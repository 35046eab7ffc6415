#pragma once
// Window regions from the core's shape runs.
#include "backend/win32/win.h"

#include <vector>

#include "platform/types.h"

namespace brek::win32 {

// A region of the runs within (0, 0)-size; the caller owns it.
HRGN RegionOfRuns(const std::vector<Rect>& runs, Size size);
// The same runs, given in logical pixels, at a window's scale (each edge
// rounded on its own).
HRGN RegionOfRuns(const std::vector<Rect>& runs, Size size, int dpi);

// A rounded rectangle (0, 0)-(right, bottom) in logical pixels as the
// window's shape at its scale. The window keeps the numbers and
// ReapplyLogicalShape sets the shape again at the window's new scale;
// ForgetLogicalShape drops them before the window goes.
void SetLogicalRoundRectRegion(HWND hwnd, int right, int bottom, int ellipseWidth, int ellipseHeight);
void ReapplyLogicalShape(HWND hwnd);
void ForgetLogicalShape(HWND hwnd);

}  // namespace brek::win32
