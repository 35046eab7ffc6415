#pragma once
// Units of the skinned controls. Forms place their controls in twips (1,440
// per inch); the button and title frame also draw in twips and convert to
// pixels here, at 15 twips per pixel (96 dots per inch). Picture sizes come
// in HiMetric (hundredths of a millimetre). Only the focus rectangle uses the
// screen's real twips-per-pixel values, which the hosts report.
#include <cmath>

#include "platform/types.h"

namespace brek::twips {

inline constexpr int kPerPixel = 15;
inline constexpr double kPerInch = 1440.0;
inline constexpr double kHiMetricPerPixel = 26.45836;

// x taken to the nearest integer, halves to the even neighbour (the rule for
// every floating-point value that becomes an integer).
inline int Nearest(double x) {
  const double floor = std::floor(x);
  const double fraction = x - floor;
  double result = floor;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) result = floor + 1.0;
  return static_cast<int>(result);
}

constexpr int FromPixels(int pixels) {
  return pixels * kPerPixel;
}
constexpr Size FromPixels(Size pixels) {
  return {FromPixels(pixels.cx), FromPixels(pixels.cy)};
}
// A twip position or length on the 15-twip pixel grid.
inline int ToPixels(double twips) {
  return Nearest(twips / kPerPixel);
}
inline Size ToPixels(Size twips) {
  return {ToPixels(twips.cx), ToPixels(twips.cy)};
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

}  // namespace brek::twips
