/*
 * Computes where the main window's controls go, in twips, without touching a window itself. A
 * fixed table holds the designed rectangles. The layout reads it for the buttons, moving them with
 * the right edge, and sizes the title frame, tab strip and page area from its arguments. The
 * result is an ordered list of steps plus an outline in pixels.
 */
#include "mainwindow/web_main_layout.h"

#include <cmath>

namespace brek {
namespace {

// Zero sizes pass, only negative ones drop the step: the tab strip at w = 6900 gets width 0, at
// 6000 (width -900) nothing.
std::optional<TwipsRect> Checked(TwipsRect r) {
  if (r.width < 0 || r.height < 0) return std::nullopt;
  return r;
}

// The button keeps its designed top and size and takes the new left.
TwipsRect AtLeft(MainControl control, int left) {
  TwipsRect r = MainDesignGeometry(control);
  r.left = left;
  return r;
}

}  // namespace

TwipsRect MainDesignGeometry(MainControl control) {
  switch (control) {
    case MainControl::WebBForm:
      return {0, 0, 15495, 495};
    case MainControl::PicLogo:
      return {100, 30, 440, 440};
    case MainControl::WebuTab:
      return {2160, 30, 10215, 480};
    case MainControl::OtherUserBtn:
      return {10680, 0, 1485, 330};
    case MainControl::GameSpaceBtn:
      return {12240, 0, 1215, 330};
    case MainControl::web_tool:
      return {12600, 15, 360, 270};
    case MainControl::web_min:
      return {12960, 15, 360, 270};
    case MainControl::web_minmax:
      return {13320, 15, 375, 270};
    case MainControl::web_close:
      return {13680, 15, 645, 270};
    case MainControl::pCnt:
    case MainControl::Picture1:
      break;
  }
  return {};
}

MainLayout LayoutMainWindow(int w, int h, int titleHeight, int tabHeight, int twipsPerPixel) {
  MainLayout layout;
  // The offsets of the four title buttons add up their designed widths so that they touch: 730 +
  // 375 = 1105, + 360 = 1465, + 360 = 1825. A changed width needs new offsets here.
  layout.steps = {{
      {MainControl::WebBForm, Checked({0, 0, w, titleHeight})},
      {MainControl::web_close, AtLeft(MainControl::web_close, w - 730)},
      {MainControl::web_minmax, AtLeft(MainControl::web_minmax, w - 1105)},
      {MainControl::web_min, AtLeft(MainControl::web_min, w - 1465)},
      {MainControl::web_tool, AtLeft(MainControl::web_tool, w - 1825)},
      {MainControl::WebuTab, Checked({2300, 45, w - 6900, tabHeight})},
      {MainControl::GameSpaceBtn, AtLeft(MainControl::GameSpaceBtn, w - 3300)},
      {MainControl::OtherUserBtn, AtLeft(MainControl::OtherUserBtn, w - 4850)},
      // The page area starts at the strip's height and leaves 4 pixels of
      // the window's own surface at the left, right and bottom for sizing.
      {MainControl::Picture1, Checked({60, tabHeight, w - 120, h - tabHeight - 60})},
      {MainControl::pCnt, Checked({60, tabHeight, w - 120, h - tabHeight - 60})},
  }};
  // At 15 twips per pixel, 15540 by 9585 gives 1037 by 640.
  layout.shape = {twips::ToPixels(w, twipsPerPixel) + 1, twips::ToPixels(h, twipsPerPixel) + 1};
  return layout;
}

}  // namespace brek
