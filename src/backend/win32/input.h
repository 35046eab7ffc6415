#pragma once
// Windows' mouse and keyboard input as the controls and the tab strip
// number it: buttons 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl,
// 4 Alt.
#include "backend/win32/win.h"

#include <cstdint>

namespace brek::win32 {

// The button a press, release or double click is about; 0 for others.
std::int16_t ButtonOf(UINT msg);
// The buttons held, from a mouse message's wParam.
std::int16_t ButtonsHeld(WPARAM keys);
// The shift state of a mouse message (its wParam; Alt, which it does not
// carry, from the keyboard state of that message).
std::int16_t ShiftOf(WPARAM keys);
// The shift state of the keyboard message being handled.
std::int16_t ShiftNow();

}  // namespace brek::win32
