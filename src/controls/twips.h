#pragma once
// Units of the skinned controls. Forms place their controls in twips (1,440
// per inch); the button and title frame also draw in twips and convert to
// pixels here, at 15 twips per pixel (96 dots per inch). Picture sizes come
// in HiMetric (hundredths of a millimetre). Only the focus rectangle uses the
// screen's real twips-per-pixel values, which the hosts report.
#include <cmath>

#include "platform/types.h"

namespace brek {

// Left, top, width, height in twips, as forms place their controls.
struct TwipsRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

}  // namespace brek

namespace brek::twips {

inline constexpr int kPerPixel = 15;
inline constexpr double kPerInch = 1440.0;
inline constexpr double kHiMetricPerPixel = 26.45836;

// x taken to the nearest whole number, halves to the even neighbour: the
// rule for every floating-point value that becomes an integer. Worked out by
// hand, so a floating-point rounding mode changed by other code in the
// process (a system component may set one) cannot move it.
inline double NearestEven(double x) {
  const double floor = std::floor(x);
  const double fraction = x - floor;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) return floor + 1.0;
  return floor;
}
inline int Nearest(double x) {
  return static_cast<int>(NearestEven(x));
}

constexpr int FromPixels(int pixels) {
  return pixels * kPerPixel;
}
constexpr Size FromPixels(Size pixels) {
  return {FromPixels(pixels.cx), FromPixels(pixels.cy)};
}
// A pointer position the system reports in pixels of a control, as the
// control's mouse events carry it (twips, 15 per pixel).
inline float FromInputPixels(double pixels) {
  return static_cast<float>(pixels * kPerPixel);
}
// A twip position or length on the 15-twip pixel grid.
inline int ToPixels(double twips) {
  return Nearest(twips / kPerPixel);
}
inline Size ToPixels(Size twips) {
  return {ToPixels(twips.cx), ToPixels(twips.cy)};
}
// Twips to whole pixels at the screen's perPixel twips per pixel (the
// design's 15 when none is known).
inline int ToPixels(int twips, int perPixel) {
  return Nearest(static_cast<double>(twips) / (perPixel > 0 ? perPixel : kPerPixel));
}
// The screen's twips per pixel as the whole number the forms' layout uses.
inline int WholePerPixel(double perPixel) {
  const int whole = Nearest(perPixel);
  return whole > 0 ? whole : kPerPixel;
}

// The size a picture reports, in HiMetric, for a bitmap of this many pixels
// at 96 dots per inch (2,540 HiMetric per inch).
inline constexpr double HiMetricFromPixels(int pixels) {
  return pixels * 2540.0 / 96.0;
}

// Twips per pixel of a screen with this many dots per inch (15 at 96, 12 at 120).
inline constexpr double PerPixelAtDpi(double dpi) {
  return kPerInch / dpi;
}

// The rectangle in whole pixels, each edge rounded on its own.
inline Rect ToPixels(const TwipsRect& r, int perPixel) {
  return {ToPixels(r.left, perPixel), ToPixels(r.top, perPixel), ToPixels(r.left + r.width, perPixel),
          ToPixels(r.top + r.height, perPixel)};
}

}  // namespace brek::twips
