/*
 * Gives a portable form its top-level Win32 window, holding the client size in logical units and
 * turning it into device pixels at the window's scale. The constructor makes the window and counts
 * the form with the application; the destructor undoes both, so the application object must exist
 * before a form and outlive it. Messages are offered to the child and background handler first;
 * scale changes and close requests are answered here, and the rest gets default handling.
 */
#include "backend/win32/win_form.h"

#include <string>

#include "backend/win32/dpi.h"
#include "backend/win32/shape_region.h"
#include "backend/win32/text.h"
#include "backend/win32/win_app.h"
#include "backend/win32/win_screen.h"

namespace brek::win32 {
void WinForm::DescribeClass(WNDCLASSEXA& wc) {
  wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(1));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

WinForm::WinForm(const plat::FormOptions& options, plat::FormEvents* events) : m_events(events) {
  WinApp& app = TheApp();
  DWORD style = options.frameless ? WS_POPUP : (WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX & ~WS_THICKFRAME);
  style |= WS_CLIPCHILDREN;
  DWORD exStyle = options.taskbarButton ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
  m_clientSize = options.clientSize;
  // Created at the system's scale; a window that lands on a monitor of
  // another scale is sized again for it.
  const DpiScale scale{SystemDpi()};
  const Size device = scale.ToDevice(m_clientSize);
  RECT r{0, 0, device.cx, device.cy};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  CreateOwnWindow(exStyle, style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top,
                  reinterpret_cast<HWND>(options.owner));
  // CW_USEDEFAULT leaves the place to the system, so the monitor's scale can be compared only once
  // the window exists.
  if (Hwnd() && WindowDpi(Hwnd()) != scale.dpi) FitClientToScale();
  // Counted even when no window came into being, because the destructor takes the count back
  // without asking.
  app.FormCreated();
}

// Works from the logical client size, so repeated scale changes add up no rounding. At 150 percent
// a client area of 400 by 300 becomes 600 by 450 pixels, and the frame is added around that. The
// styles are read from the window because SetColorKey and RemoveCaptionAndFrame change them after
// creation.
void WinForm::FitClientToScale() {
  const Size device = ScaleOf(Hwnd()).ToDevice(m_clientSize);
  RECT r{0, 0, device.cx, device.cy};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(Hwnd(), GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(Hwnd(), GWL_EXSTYLE)));
  SetWindowPos(Hwnd(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

WinForm::~WinForm() {
  m_surface.Release();
  // These calls name the window by its handle, so they come before DestroyOwnWindow ends it;
  // Windows may give the same value to a later window.
  ForgetLogicalShape(Hwnd());
  SetMoveFollower(0);
  ForgetWindowDpi(Hwnd());
  DestroyOwnWindow();
  TheApp().FormDestroyed();
}

void WinForm::Show() {
  ShowWindow(Hwnd(), SW_SHOW);
}
void WinForm::Hide() {
  ShowWindow(Hwnd(), SW_HIDE);
}
bool WinForm::IsVisible() const {
  return IsWindowVisible(Hwnd()) != FALSE;
}

void WinForm::SetCaption(std::string_view text) {
  SetWindowTextA(Hwnd(), Utf8ToAnsi(text).c_str());
}

Rect WinForm::Bounds() const {
  RECT r{};
  GetWindowRect(Hwnd(), &r);
  return ScaleOf(Hwnd()).ToLogical(Rect{r.left, r.top, r.right, r.bottom});
}

void WinForm::Move(Point p) {
  const Point device = ScaleOf(Hwnd()).ToDevice(p);
  SetWindowPos(Hwnd(), nullptr, device.x, device.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WinForm::CenterOnScreen() {
  const Rect b = Bounds();
  const Rect screen = TheScreen().ScreenRect();
  // On a screen from 0 to 1920 a form 400 wide gets left 760; one wider than the screen overhangs
  // equally on both sides.
  Move({screen.left + (screen.Width() - b.Width()) / 2, screen.top + (screen.Height() - b.Height()) / 2});
}

void WinForm::ShowLayeredPng(int pngId) {
  m_surface.Show(Hwnd(), pngId);
}
void WinForm::ReleaseLayeredPng() {
  m_surface.Release();
}

LRESULT WinForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT result = 0; HandleChildrenMessage(msg, wParam, lParam, result)) return result;
  if (msg == WM_DPICHANGED) {
    OnDpiChanged(DpiChangeOf(wParam, lParam));
    return 0;
  }
  if (msg == WM_CLOSE) {
    // The portable form decides; the window is destroyed by its owner.
    bool cancel = false;
    if (m_events) m_events->OnQueryClose(cancel);
    // Kept from default handling, which would destroy the window while this object still holds it.
    return 0;
  }
  return DefaultHandling(msg, wParam, lParam);
}

// The new dpi is recorded first because the later steps are given the window but no scale.
void WinForm::OnDpiChanged(const DpiChange& change) {
  // The suggested rectangle keeps the window's logical size on the new
  // monitor; the children, the shape and the picture follow at its scale.
  RememberWindowDpi(Hwnd(), change.dpi);
  const RECT& r = change.suggested;
  // An empty suggestion leaves the window's place and size alone; the picture, children and shape
  // are still redone.
  if (r.right > r.left && r.bottom > r.top)
    SetWindowPos(Hwnd(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_surface.Active()) m_surface.Show(Hwnd(), m_surface.PngId());
  RescaleChildren(Hwnd());
  ReapplyLogicalShape(Hwnd());
  InvalidateRect(Hwnd(), nullptr, TRUE);
}

std::unique_ptr<plat::Form> WinApp::CreateForm(const plat::FormOptions& options, plat::FormEvents* events) {
  return std::make_unique<WinForm>(options, events);
}

}  // namespace brek::win32
