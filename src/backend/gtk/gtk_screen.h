#pragma once
// The Linux screen service: the primary monitor of the default display, its
// work area as the window manager reports it now, and the resolution GTK
// renders at.
#include "platform/screen.h"

namespace brek::gtk {

class GtkScreen final : public plat::Screen {
 public:
  Rect ScreenRect() const override;
  Rect WorkArea() const override;
  double TwipsPerPixelX() const override;
  double TwipsPerPixelY() const override { return TwipsPerPixelX(); }
  Point CursorPos() const override;
  // The pointer shape is resolved per window here: child surfaces keep their
  // own, and the frame puts the arrow back when the pointer enters one.
  void SetArrowCursor() override {}
};

// The process's screen service.
GtkScreen& TheScreen();

}  // namespace brek::gtk
