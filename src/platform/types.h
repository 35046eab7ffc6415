#pragma once
// Small value types shared by the portable code and both backends.
#include <cstdint>

namespace brek {

// A native window: an HWND on Windows, the GtkWidget* of a window on Linux.
// Portable code only stores, compares and passes it on.
using WindowHandle = std::uintptr_t;

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Left, top, right, bottom in pixels; right and bottom are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// 0x00BBGGRR, the platform's single-number colour form.
using Color = std::uint32_t;
constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Color c) {
  return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(Color c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(Color c) {
  return static_cast<int>((c >> 16) & 0xFF);
}

struct Version {
  int major = 0;
  int minor = 0;
  int revision = 0;
  // When the release of this program was signed, in seconds since 1970 (the
  // time its update manifest carries); 0 for a build that no release made.
  std::int64_t releaseTime = 0;
};

}  // namespace brek
