#pragma once
// The screen the windows live on: its size, the work area (the screen less
// the taskbar or panels) and the mouse pointer shapes.
#include "platform/types.h"

namespace brek::plat {

enum class Cursor { Arrow, SizeNS, SizeNESW, SizeWE, SizeNWSE };

class Screen {
 public:
  virtual ~Screen() = default;
  // The primary screen in pixels; its top-left corner is (0, 0).
  virtual Size ScreenSize() const = 0;
  // The work area of the primary screen, in screen pixels.
  virtual Rect WorkArea() const = 0;
  // Twips per pixel of the screen (15 at 96 dots per inch).
  virtual int TwipsPerPixel() const = 0;
  // The pointer's position in screen pixels.
  virtual Point CursorPos() const = 0;
  // Makes the pointer the standard arrow over whatever lies under it now
  // (the surfaces that must not keep a sizing arrow call this).
  virtual void SetArrowCursor() = 0;
};

}  // namespace brek::plat
