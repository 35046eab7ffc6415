#pragma once
// The screen the windows live on: the primary monitor, its work area (the
// monitor less the taskbar or panels), its resolution and the mouse pointer.
// Each backend has one; every answer about the screen comes from it.
#include "platform/types.h"

namespace brek::plat {

enum class Cursor { Arrow, SizeNS, SizeNESW, SizeWE, SizeNWSE };

class Screen {
 public:
  virtual ~Screen() = default;
  // The primary monitor in screen pixels. On Windows its top-left corner is
  // (0, 0); an X screen may place it anywhere.
  virtual Rect ScreenRect() const = 0;
  // The work area of the primary monitor, in screen pixels.
  virtual Rect WorkArea() const = 0;
  // Twips per pixel across and down, in the pixels the forms are laid out
  // in: 1,440 over the dots per inch those pixels stand for. Linux lays out
  // in the display's pixels, so it follows the display's resolution (15 at
  // 96 dots per inch, 12 at 120); Windows lays out in pixels of 96 per inch
  // at every scale, so it is always 15 there (a window's own device pixels
  // have their twips in that window's scale).
  virtual double TwipsPerPixelX() const = 0;
  virtual double TwipsPerPixelY() const = 0;
  // The pointer's position in screen pixels.
  virtual Point CursorPos() const = 0;
  // Makes the pointer the standard arrow over whatever lies under it now
  // (the surfaces that must not keep a sizing arrow call this).
  virtual void SetArrowCursor() = 0;
};

}  // namespace brek::plat
