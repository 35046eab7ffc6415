#pragma once
// Where the main window's controls go: their designed geometry and the
// layout that runs on every resize. Lengths are twips unless named pixels.
#include <array>
#include <optional>

#include "controls/twips.h"
#include "platform/types.h"

namespace brek {

enum class MainControl {
  WebBForm,
  PicLogo,
  WebuTab,
  OtherUserBtn,
  GameSpaceBtn,
  web_tool,
  web_min,
  web_minmax,
  web_close,
  pCnt,
  Picture1,
};

// The window's designed inner size (1,036 x 639 pixels).
inline constexpr Size kMainDesignSize{15540, 9585};
// The rounded corners of the main window's outline, pixels.
inline constexpr int kMainCornerEllipse = 6;

// Geometry of the controls as designed (pCnt and Picture1 are placed by the
// first layout).
TwipsRect MainDesignGeometry(MainControl control);

// One step of the layout: the control and its new geometry, or nothing when
// the step cannot be carried out (a negative width or height).
struct LayoutStep {
  MainControl control;
  std::optional<TwipsRect> geometry;
};

// The window shape that the layout asks for: the right and bottom of the
// rounded rectangle in window pixels.
struct ShapeStep {
  int right = 0;
  int bottom = 0;
};

struct MainLayout {
  // In the order they are carried out; the shape comes after the title frame.
  std::array<LayoutStep, 10> steps;
  ShapeStep shape;
};

// The layout for a window of width w and height h (twips) whose title frame
// and tab strip are as high as given; twipsPerPixel converts the shape.
MainLayout LayoutMainWindow(int w, int h, int titleHeight, int tabHeight, int twipsPerPixel);

}  // namespace brek
