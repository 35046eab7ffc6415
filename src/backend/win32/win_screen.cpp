#include "backend/win32/win_screen.h"

#include "backend/win32/win.h"

#include "backend/win32/handles.h"
#include "backend/win32/set_style_host.h"
#include "controls/twips.h"

namespace brek::win32 {
namespace {

double TwipsPerPixel(int axis) {
  WindowDc screen(nullptr);
  const int dpi = screen.Get() ? GetDeviceCaps(screen.Get(), axis) : 96;
  return twips::PerPixelAtDpi(dpi > 0 ? dpi : 96);
}

}  // namespace

WinScreen& TheScreen() {
  static WinScreen screen;
  return screen;
}

Rect WinScreen::ScreenRect() const {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Rect WinScreen::WorkArea() const {
  RECT r{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) return ScreenRect();
  return {r.left, r.top, r.right, r.bottom};
}

double WinScreen::TwipsPerPixelX() const {
  return TwipsPerPixel(LOGPIXELSX);
}

double WinScreen::TwipsPerPixelY() const {
  return TwipsPerPixel(LOGPIXELSY);
}

Point WinScreen::CursorPos() const {
  POINT p{};
  GetCursorPos(&p);
  return {p.x, p.y};
}

void WinScreen::SetArrowCursor() {
  SetCursor(SystemCursor(plat::Cursor::Arrow));
}

}  // namespace brek::win32
