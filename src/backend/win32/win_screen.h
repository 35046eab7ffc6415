#pragma once
// The Windows screen service: the primary monitor, the work area the system
// reports and the pointer, in the logical pixels of the portable code (96 per
// inch) at the system's scale.
#include "platform/screen.h"

namespace brek::win32 {

class WinScreen final : public plat::Screen {
 public:
  Rect ScreenRect() const override;
  Rect WorkArea() const override;
  double TwipsPerPixelX() const override;
  double TwipsPerPixelY() const override;
  Point CursorPos() const override;
  void SetArrowCursor() override;
};

// The process's screen service.
WinScreen& TheScreen();

}  // namespace brek::win32
