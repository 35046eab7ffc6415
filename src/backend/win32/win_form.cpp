#include "backend/win32/win_form.h"

#include <string>

#include "backend/win32/text.h"
#include "backend/win32/win_app.h"
#include "backend/win32/win_screen.h"

namespace brek::win32 {
namespace {

constexpr char kFormClass[] = "BrekmoorForm";

void RegisterFormClass(HINSTANCE instance, WNDPROC proc) {
  WNDCLASSEXA wc{};
  if (GetClassInfoExA(instance, kFormClass, &wc)) return;
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kFormClass;
  RegisterClassExA(&wc);
}

}  // namespace

WinForm::WinForm(const plat::FormOptions& options, plat::FormEvents* events) : m_events(events) {
  WinApp& app = TheApp();
  RegisterFormClass(app.Instance(), WndProc);
  DWORD style = options.frameless ? WS_POPUP : (WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX & ~WS_THICKFRAME);
  style |= WS_CLIPCHILDREN;
  DWORD exStyle = options.taskbarButton ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
  RECT r{0, 0, options.clientSize.cx, options.clientSize.cy};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  CreateWindowExA(exStyle, kFormClass, "", style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                  r.bottom - r.top, reinterpret_cast<HWND>(options.owner), nullptr, app.Instance(), this);
  app.FormCreated();
}

WinForm::~WinForm() {
  m_surface.Release();
  SetMoveFollower(0);
  if (m_hwnd) DestroyWindow(m_hwnd);
  TheApp().FormDestroyed();
}

void WinForm::Show() {
  ShowWindow(m_hwnd, SW_SHOW);
}
void WinForm::Hide() {
  ShowWindow(m_hwnd, SW_HIDE);
}
bool WinForm::IsVisible() const {
  return IsWindowVisible(m_hwnd) != FALSE;
}

void WinForm::SetCaption(std::string_view text) {
  SetWindowTextA(m_hwnd, Utf8ToAnsi(text).c_str());
}

Rect WinForm::Bounds() const {
  RECT r{};
  GetWindowRect(m_hwnd, &r);
  return {r.left, r.top, r.right, r.bottom};
}

void WinForm::Move(Point p) {
  SetWindowPos(m_hwnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WinForm::CenterOnScreen() {
  const Rect b = Bounds();
  const Rect screen = TheScreen().ScreenRect();
  Move({screen.left + (screen.Width() - b.Width()) / 2, screen.top + (screen.Height() - b.Height()) / 2});
}

void WinForm::ShowLayeredPng(int pngId) {
  m_surface.Show(m_hwnd, pngId);
}
void WinForm::ReleaseLayeredPng() {
  m_surface.Release();
}

LRESULT CALLBACK WinForm::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<WinForm*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->m_hwnd = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<WinForm*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->m_hwnd = nullptr;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  try {
    return self->HandleMessage(msg, wParam, lParam);
  } catch (...) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

LRESULT WinForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT result = 0; HandleChildrenMessage(msg, wParam, lParam, result)) return result;
  if (msg == WM_CLOSE) {
    // The portable form decides; the window is destroyed by its owner.
    bool cancel = false;
    if (m_events) m_events->OnQueryClose(cancel);
    return 0;
  }
  return DefWindowProcA(m_hwnd, msg, wParam, lParam);
}

std::unique_ptr<plat::Form> WinApp::CreateForm(const plat::FormOptions& options, plat::FormEvents* events) {
  return std::make_unique<WinForm>(options, events);
}

}  // namespace brek::win32
