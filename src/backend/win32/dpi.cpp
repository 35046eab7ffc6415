/*
 * Finds the DPI a window is drawn at and places windows by it. WindowDpi prefers the value
 * remembered as a property of the top-level window, so that the windows below it share one scale,
 * and falls back to the system's. On a scale change the new DPI must be remembered before
 * RescaleChildren runs, or children that look it up with WindowDpi would still see the old one.
 */
#include "backend/win32/dpi.h"

#include "backend/win32/handles.h"

namespace brek::win32 {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

// Resolved at run time: systems before Windows 10 (1607) lack it, and the
// executable must start there too.
GetDpiForWindowFn DpiForWindowCall() {
  static const GetDpiForWindowFn call = [] {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    return user32 ? reinterpret_cast<GetDpiForWindowFn>(
                        reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                  : nullptr;
  }();
  return call;
}

// The property a top-level window keeps its remembered DPI in.
constexpr char kDpiProperty[] = "BrekmoorWindowDpi";

int Sane(int dpi) {
  return dpi > 0 ? dpi : kDesignDpi;
}

BOOL CALLBACK RescaleOne(HWND child, LPARAM parent) {
  // EnumChildWindows also visits deeper descendants; the parent test keeps to direct children. The
  // message is sent, not posted, so each child has handled it before the next is visited.
  if (GetParent(child) == reinterpret_cast<HWND>(parent)) SendMessageA(child, kRescaleMessage, 0, 0);
  return TRUE;
}

}  // namespace

int SystemDpi() {
  WindowDc screen(nullptr);
  return Sane(screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSX) : kDesignDpi);
}

int WindowDpi(HWND hwnd) {
  if (hwnd) {
    if (const HWND top = GetAncestor(hwnd, GA_ROOT)) {
      if (const auto remembered = reinterpret_cast<INT_PTR>(GetPropA(top, kDpiProperty)); remembered > 0)
        return static_cast<int>(remembered);
    }
    if (const GetDpiForWindowFn call = DpiForWindowCall()) {
      if (const UINT dpi = call(hwnd); dpi > 0) return static_cast<int>(dpi);
    }
  }
  return SystemDpi();
}

void RememberWindowDpi(HWND topLevel, int dpi) {
  // The number itself is stored as the handle, so there is nothing to free. Sane keeps it above
  // zero, as WindowDpi takes zero to mean that nothing is remembered.
  if (topLevel) SetPropA(topLevel, kDpiProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(Sane(dpi))));
}

void ForgetWindowDpi(HWND topLevel) {
  if (topLevel) RemovePropA(topLevel, kDpiProperty);
}

DpiChange DpiChangeOf(WPARAM wParam, LPARAM lParam) {
  DpiChange change;
  change.dpi = Sane(static_cast<int>(HIWORD(wParam)));
  if (const auto* r = reinterpret_cast<const RECT*>(lParam)) change.suggested = *r;
  return change;
}

void RescaleChildren(HWND parent) {
  EnumChildWindows(parent, &RescaleOne, reinterpret_cast<LPARAM>(parent));
}

void LogicalBounds::Place(HWND hwnd, const Rect& logical) {
  m_bounds = logical;
  Rescale(hwnd);
}

void LogicalBounds::SetSize(HWND hwnd, Size logical) {
  Place(hwnd, {m_bounds.left, m_bounds.top, m_bounds.left + logical.cx, m_bounds.top + logical.cy});
}

void LogicalBounds::SetPosition(HWND hwnd, Point logical) {
  Place(hwnd, {logical.x, logical.y, logical.x + m_bounds.Width(), logical.y + m_bounds.Height()});
}

void LogicalBounds::Rescale(HWND hwnd) const {
  if (!hwnd) return;
  // Worked out afresh from the logical bounds, which stay unrounded by this, so errors do not
  // build up over repeated changes of scale.
  const Rect d = ScaleOf(hwnd).ToDevice(m_bounds);
  SetWindowPos(hwnd, nullptr, d.left, d.top, d.Width() < 0 ? 0 : d.Width(), d.Height() < 0 ? 0 : d.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace brek::win32
