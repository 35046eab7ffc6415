#pragma once
// Display scale. Windows and controls keep their sizes in logical pixels (96
// dots per inch); a screen at 150 % or 200 % shows each logical pixel as 1.5
// or 2 device pixels. The artwork comes in three sets (1x, 1.5x, 2x), each
// drawn at its own resolution; this file picks the set for a scale and the
// factor to draw it with, and converts positions and lengths between logical
// pixels, device pixels and twips with the one rounding rule of twips.h.
//
// The scaled sets are carried under the 1x resource's id, with the type
// suffixed by the set's percentage: the 2x picture of "BITMAP" 106 is
// "BITMAP_200" 106, its 1.5x picture "BITMAP_150" 106. Every scaled picture
// is a PNG, whatever its 1x type (a 2x bitmap set would not fit the size a
// download may have as bitmaps).
#include <string>
#include <string_view>

#include "controls/twips.h"
#include "platform/types.h"

namespace brek::scale {

// A scale as the ratio num / den of device to logical pixels: a percentage
// over 100, or a screen's dots per inch over 96.
struct Scale {
  int num = 1;
  int den = 1;
  static constexpr Scale FromPercent(int percent) { return {percent, 100}; }
  static constexpr Scale FromDpi(int dpi) { return {dpi, 96}; }
  double Factor() const { return den > 0 ? static_cast<double>(num) / den : 1.0; }
  // A scale that is not positive counts as 100 %.
  constexpr Scale Sound() const { return num > 0 && den > 0 ? *this : Scale{1, 1}; }
  friend constexpr bool operator==(const Scale& a, const Scale& b) {
    return static_cast<long long>(a.num) * b.den == static_cast<long long>(b.num) * a.den;
  }
};

// The artwork sets, by percentage.
inline constexpr int kSet100 = 100;
inline constexpr int kSet150 = 150;
inline constexpr int kSet200 = 200;

struct Artwork {
  int setPercent = kSet100;  // which set to draw from
  double drawFactor = 1.0;   // device pixels per pixel of that set
  friend bool operator==(const Artwork&, const Artwork&) = default;
};

// The smallest set at least as large as the scale, drawn down to it (1.25
// takes the 1.5x set at 5/6); beyond 2 the 2x set drawn up. A scale that
// equals a set draws it pixel for pixel.
Artwork ChooseArtwork(Scale s);

// The resource type of a picture in a set: "BITMAP" for the 1x set,
// "BITMAP_200" for the 2x set of the same id.
std::string ResourceType(std::string_view type, int setPercent);

// A logical length or position in device pixels, and back, rounded by the
// twips rule (halves to the even neighbour).
int ToDevice(int logical, Scale s);
Size ToDevice(Size logical, Scale s);
Rect ToDevice(const Rect& logical, Scale s);  // each edge on its own
int ToLogical(int device, Scale s);
// A pointer position in device pixels as the logical position it falls in,
// without rounding (input keeps its fraction, like the controls' twips).
double ToLogicalExact(double device, Scale s);

// Twips per device pixel at the scale: 15 at 100 %, 7.5 at 200 %, 10 at
// 144 dots per inch.
double TwipsPerPixel(Scale s);
int TwipsToDevice(int twips, Scale s);
int DeviceToTwips(int device, Scale s);

}  // namespace brek::scale
