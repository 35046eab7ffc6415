#include "backend/win32/win_screen.h"

#include "backend/win32/win.h"

#include "backend/win32/dpi.h"
#include "backend/win32/handles.h"
#include "backend/win32/window_frame.h"
#include "controls/twips.h"

namespace brek::win32 {
namespace {

// The screen in the logical pixels the portable code works in, at the
// system's scale (the primary monitor's).
DpiScale ScreenScale() {
  return {SystemDpi()};
}

}  // namespace

WinScreen& TheScreen() {
  static WinScreen screen;
  return screen;
}

Rect WinScreen::ScreenRect() const {
  return ScreenScale().ToLogical(Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

Rect WinScreen::WorkArea() const {
  RECT r{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) return ScreenRect();
  return ScreenScale().ToLogical(Rect{r.left, r.top, r.right, r.bottom});
}

// The forms lay out in logical pixels at every scale, so a pixel of theirs
// is always 15 twips; twips per device pixel (1,440 / DPI) belong to each
// window (DpiScale::TwipsPerPixel) and turn its pointer positions into twips.
double WinScreen::TwipsPerPixelX() const {
  return twips::PerPixelAtDpi(kDesignDpi);
}

double WinScreen::TwipsPerPixelY() const {
  return twips::PerPixelAtDpi(kDesignDpi);
}

Point WinScreen::CursorPos() const {
  POINT p{};
  GetCursorPos(&p);
  return ScreenScale().ToLogical(Point{p.x, p.y});
}

void WinScreen::SetArrowCursor() {
  SetCursor(SystemCursor(plat::Cursor::Arrow));
}

}  // namespace brek::win32
