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
  if (Window() && WindowDpi(Window()) != scale.dpi) FitClientToScale();
  app.FormCreated();
}

void WinForm::FitClientToScale() {
  const Size device = ScaleOf(Window()).ToDevice(m_clientSize);
  RECT r{0, 0, device.cx, device.cy};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(Window(), GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(Window(), GWL_EXSTYLE)));
  SetWindowPos(Window(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

WinForm::~WinForm() {
  m_surface.Release();
  ForgetLogicalShape(Window());
  SetMoveFollower(0);
  ForgetWindowDpi(Window());
  DestroyOwnWindow();
  TheApp().FormDestroyed();
}

void WinForm::Show() {
  ShowWindow(Window(), SW_SHOW);
}
void WinForm::Hide() {
  ShowWindow(Window(), SW_HIDE);
}
bool WinForm::IsVisible() const {
  return IsWindowVisible(Window()) != FALSE;
}

void WinForm::SetCaption(std::string_view text) {
  SetWindowTextA(Window(), Utf8ToAnsi(text).c_str());
}

Rect WinForm::Bounds() const {
  RECT r{};
  GetWindowRect(Window(), &r);
  return ScaleOf(Window()).ToLogical(Rect{r.left, r.top, r.right, r.bottom});
}

void WinForm::Move(Point p) {
  const Point device = ScaleOf(Window()).ToDevice(p);
  SetWindowPos(Window(), nullptr, device.x, device.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WinForm::CenterOnScreen() {
  const Rect b = Bounds();
  const Rect screen = TheScreen().ScreenRect();
  Move({screen.left + (screen.Width() - b.Width()) / 2, screen.top + (screen.Height() - b.Height()) / 2});
}

void WinForm::ShowLayeredPng(int pngId) {
  m_surface.Show(Window(), pngId);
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
    return 0;
  }
  return DefaultHandling(msg, wParam, lParam);
}

void WinForm::OnDpiChanged(const DpiChange& change) {
  // The suggested rectangle keeps the window's logical size on the new
  // monitor; the children, the shape and the picture follow at its scale.
  RememberWindowDpi(Window(), change.dpi);
  const RECT& r = change.suggested;
  if (r.right > r.left && r.bottom > r.top)
    SetWindowPos(Window(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_surface.Active()) m_surface.Show(Window(), m_surface.PngId());
  RescaleChildren(Window());
  ReapplyLogicalShape(Window());
  InvalidateRect(Window(), nullptr, TRUE);
}

std::unique_ptr<plat::Form> WinApp::CreateForm(const plat::FormOptions& options, plat::FormEvents* events) {
  return std::make_unique<WinForm>(options, events);
}

}  // namespace brek::win32
