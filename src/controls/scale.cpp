#include "controls/scale.h"

namespace brek::scale {
namespace {

// a / b to the nearest whole number by the twips rule. Both stay well inside
// a double's exact integers, so a true half reaches the rule as exactly .5.
int Divide(long long a, long long b) {
  return twips::Nearest(static_cast<double>(a) / static_cast<double>(b));
}

// s <= set% , compared exactly as fractions.
bool AtMost(Scale s, int setPercent) {
  return static_cast<long long>(s.num) * 100 <= static_cast<long long>(setPercent) * s.den;
}

}  // namespace

Artwork ChooseArtwork(Scale s) {
  s = s.Sound();
  for (int set : {kSet100, kSet150, kSet200}) {
    if (AtMost(s, set)) return {set, s.Factor() * 100.0 / set};
  }
  return {kSet200, s.Factor() * 100.0 / kSet200};
}

std::string ResourceType(std::string_view type, int setPercent) {
  std::string name(type);
  if (setPercent != kSet100) name += "_" + std::to_string(setPercent);
  return name;
}

int ToDevice(int logical, Scale s) {
  s = s.Sound();
  return Divide(static_cast<long long>(logical) * s.num, s.den);
}

Size ToDevice(Size logical, Scale s) {
  return {ToDevice(logical.cx, s), ToDevice(logical.cy, s)};
}

Rect ToDevice(const Rect& logical, Scale s) {
  return {ToDevice(logical.left, s), ToDevice(logical.top, s), ToDevice(logical.right, s),
          ToDevice(logical.bottom, s)};
}

int ToLogical(int device, Scale s) {
  s = s.Sound();
  return Divide(static_cast<long long>(device) * s.den, s.num);
}

double ToLogicalExact(double device, Scale s) {
  s = s.Sound();
  return device * s.den / s.num;
}

double TwipsPerPixel(Scale s) {
  s = s.Sound();
  return static_cast<double>(twips::kPerPixel) * s.den / s.num;
}

int TwipsToDevice(int twips, Scale s) {
  s = s.Sound();
  return Divide(static_cast<long long>(twips) * s.num, static_cast<long long>(twips::kPerPixel) * s.den);
}

int DeviceToTwips(int device, Scale s) {
  s = s.Sound();
  return Divide(static_cast<long long>(device) * twips::kPerPixel * s.den, s.num);
}

}  // namespace brek::scale
