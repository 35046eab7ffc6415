#pragma once
// Dots per inch of a window and the conversions between the logical pixels
// the portable code works in (96 per inch, as the forms are laid out) and
// the device pixels of a window on a monitor of any scale.
//
// The executable declares itself per-monitor aware (v2, system aware on
// systems before it), so the system neither stretches its windows nor
// tells them anything but device pixels: every size, position and pointer
// position crosses the backend through one of these conversions.
#include "backend/win32/win.h"

#include "controls/scale.h"
#include "platform/types.h"

namespace brek::win32 {

inline constexpr int kDesignDpi = 96;

// The system's dots per inch (the primary monitor's at log-on).
int SystemDpi();
// The window's dots per inch: that of its top-level window's last
// WM_DPICHANGED (see RememberWindowDpi), else GetDpiForWindow where the
// system has it, otherwise the system's. A null window gives the system's.
int WindowDpi(HWND hwnd);
// A top-level window takes the DPI its WM_DPICHANGED names from the moment
// the message arrives: the system may still answer the monitor's old one
// while the window handles the change, and the window and all its children
// must draw, place and hit-test at the new one from then on.
void RememberWindowDpi(HWND topLevel, int dpi);
// Before the window is destroyed: the remembered DPI goes with it.
void ForgetWindowDpi(HWND topLevel);

// One window's scale: logical (96 per inch) against device pixels, by the
// core's scale rule (each value rounded on its own, halves to even).
struct DpiScale {
  int dpi = kDesignDpi;

  scale::Scale AsScale() const { return scale::Scale::FromDpi(dpi); }
  bool IsDesign() const { return dpi == kDesignDpi; }
  double Factor() const { return AsScale().Sound().Factor(); }
  // The artwork set the window's pictures come from, and its draw factor.
  scale::Artwork Artwork() const { return scale::ChooseArtwork(AsScale()); }
  int ToDevice(int logical) const { return scale::ToDevice(logical, AsScale()); }
  int ToLogical(int device) const { return scale::ToLogical(device, AsScale()); }
  Point ToDevice(Point p) const { return {ToDevice(p.x), ToDevice(p.y)}; }
  Point ToLogical(Point p) const { return {ToLogical(p.x), ToLogical(p.y)}; }
  Size ToDevice(Size s) const { return scale::ToDevice(s, AsScale()); }
  Size ToLogical(Size s) const { return {ToLogical(s.cx), ToLogical(s.cy)}; }
  // Edges rounded on their own, so that neighbouring rectangles stay
  // neighbours at every scale.
  Rect ToDevice(const Rect& r) const { return scale::ToDevice(r, AsScale()); }
  Rect ToLogical(const Rect& r) const {
    return {ToLogical(r.left), ToLogical(r.top), ToLogical(r.right), ToLogical(r.bottom)};
  }
  // A pointer position in device pixels as the logical position it falls
  // in, with its fraction.
  double ToLogicalExact(int device) const { return scale::ToLogicalExact(device, AsScale()); }
  // Twips (1,440 per inch) per device pixel: 15 at 96, 10 at 144, 7.5 at 192.
  double TwipsPerPixel() const { return scale::TwipsPerPixel(AsScale()); }
  // A pointer position in device pixels, in twips.
  float TwipsFromDevice(int device) const { return static_cast<float>(device * TwipsPerPixel()); }
};

inline DpiScale ScaleOf(HWND hwnd) {
  return {WindowDpi(hwnd)};
}

// The suggested rectangle of a WM_DPICHANGED message, with the new DPI.
struct DpiChange {
  int dpi = kDesignDpi;
  RECT suggested{};
};
DpiChange DpiChangeOf(WPARAM wParam, LPARAM lParam);

// Sent (not posted) by a form to each of its direct children once it has
// moved to its new scale: a child that keeps its logical bounds places
// itself again and repaints at the new scale.
inline constexpr UINT kRescaleMessage = WM_APP + 0x2E3;
// Tells every direct child of the window of the new scale.
void RescaleChildren(HWND parent);

// A child window's bounds in its parent's logical pixels: kept, so that the
// window is placed again (not its rounded device bounds scaled) when the
// scale changes.
class LogicalBounds {
 public:
  void Place(HWND hwnd, const Rect& logical);
  void SetSize(HWND hwnd, Size logical);
  void SetPosition(HWND hwnd, Point logical);
  // Places the window again at its parent's present scale.
  void Rescale(HWND hwnd) const;
  const Rect& Get() const { return m_bounds; }

 private:
  Rect m_bounds;
};

}  // namespace brek::win32
