#include "backend/win32/tabstrip_host.h"

#include <windowsx.h>

#include <stdexcept>

#include "backend/win32/canvas_gdi.h"
#include "backend/win32/win_screen.h"

namespace brek::win32 {
namespace {

constexpr const char* kClassName = "BrekmoorTabStrip";

}  // namespace

void WinTabStripHost::RegisterClassOnce() {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;  // double clicks arrive instead of the second press
    wc.lpfnWndProc = WinTabStripHost::WndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
}

namespace {

HWND AsHwnd(WindowHandle handle) {
  return reinterpret_cast<HWND>(handle);
}

// The strip numbers buttons 1 left, 2 right, 4 middle; shift 1, ctrl 2, alt 4.
std::int16_t ButtonsOf(WPARAM keys) {
  return static_cast<std::int16_t>(((keys & MK_LBUTTON) ? 1 : 0) | ((keys & MK_RBUTTON) ? 2 : 0) |
                                   ((keys & MK_MBUTTON) ? 4 : 0));
}

std::int16_t ShiftOf(WPARAM keys) {
  return static_cast<std::int16_t>(((keys & MK_SHIFT) ? 1 : 0) | ((keys & MK_CONTROL) ? 2 : 0) |
                                   ((GetKeyState(VK_MENU) < 0) ? 4 : 0));
}

std::int16_t ButtonOfMessage(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return 2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

bool SetWindowStyleBits(HWND hwnd, int index, LONG clear, LONG set, UINT frameFlags) {
  const LONG old = GetWindowLongA(hwnd, index);
  const LONG bits = (old & ~clear) | set;
  if (bits == old) return false;
  SetWindowLongA(hwnd, index, bits);
  if (frameFlags != 0)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 frameFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return false;
}

WinTabStripHost::WinTabStripHost(HWND parent, plat::Graphics& graphics, bool runMode)
    : m_graphics(graphics), m_runMode(runMode) {
  RegisterClassOnce();
  // The host travels to WM_NCCREATE and lives in the window's user data;
  // messages before the strip exists get the default handling.
  m_hwnd.Reset(CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                               nullptr, GetModuleHandleA(nullptr), this));
  if (!m_hwnd) throw std::runtime_error("CreateWindowEx of the tab strip failed");
  m_strip = std::make_unique<uTab>(*this);
}

WinTabStripHost::~WinTabStripHost() {
  // The subclassing ends first, then the strip, then its window.
  c_Subclass.ssc_Terminate();
  c_Subclass.SetEvents(nullptr);
  m_strip.reset();
  if (m_hwnd) {
    SetWindowLongPtrA(m_hwnd.Get(), GWLP_USERDATA, 0);
    m_hwnd.Reset();
  }
}

void WinTabStripHost::SetBounds(int x, int y, int width) {
  SetWindowPos(m_hwnd.Get(), nullptr, x, y, width, MetricsOf(m_strip->TabStyle()).stripHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK WinTabStripHost::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* host = reinterpret_cast<WinTabStripHost*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (msg == WM_NCDESTROY) SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  if (!host || !host->m_strip) return DefWindowProcA(hwnd, msg, wParam, lParam);
  try {
    return host->OwnMessage(msg, wParam, lParam);
  } catch (...) {
    // Errors of the list, a page or a handler end here: a window
    // procedure lets nothing escape.
    return 0;
  }
}

LRESULT WinTabStripHost::OwnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const float x = static_cast<float>(GET_X_LPARAM(lParam));
  const float y = static_cast<float>(GET_Y_LPARAM(lParam));
  switch (msg) {
    case WM_SIZE:
      m_strip->OnResize();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // Releases outside the strip still reach it, as a control's do.
      SetCapture(m_hwnd.Get());
      m_strip->HandleMouseDown(ButtonOfMessage(msg), ShiftOf(wParam), x, y);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (ButtonsOf(wParam) == 0 && GetCapture() == m_hwnd.Get()) ReleaseCapture();
      m_strip->HandleMouseUp(ButtonOfMessage(msg), ShiftOf(wParam), x, y);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      SetCapture(m_hwnd.Get());
      m_strip->HandleDblClick();
      return 0;
    case WM_MOUSEMOVE:
      m_strip->HandleMouseMove(ButtonsOf(wParam), ShiftOf(wParam), x, y);
      return 0;
    default:
      return DefWindowProcA(m_hwnd.Get(), msg, wParam, lParam);
  }
}

void WinTabStripHost::WindowProc(bool, bool& bHandled, LRESULT& lReturn, HWND hWnd, UINT uMsg, WPARAM, LPARAM,
                                 LONG_PTR&) {
  if (!m_strip) return;
  try {
    if (hWnd == m_hwnd.Get()) {
      switch (uMsg) {
        case WM_ERASEBKGND:
          bHandled = true;
          lReturn = 0;
          break;
        case WM_PAINT: {
          // Paint requests only copy the composite buffer.
          PAINTSTRUCT ps;
          HDC dc = BeginPaint(hWnd, &ps);
          GdiCanvas canvas(dc, ClientSizeOfStrip());
          m_strip->PaintWindow(canvas);
          EndPaint(hWnd, &ps);
          bHandled = true;
          lReturn = 0;
          break;
        }
        case WM_MOUSELEAVE:
          m_strip->HandleMouseLeave();
          break;
        default:
          break;
      }
    } else if (uMsg == WM_SIZE) {
      m_strip->OnContainerSized();
    }
  } catch (...) {
  }
}

Size WinTabStripHost::ClientSizeOfStrip() const {
  RECT rc{};
  GetClientRect(m_hwnd.Get(), &rc);
  return {rc.right, rc.bottom};
}

WindowHandle WinTabStripHost::ParentForm() const {
  HWND root = GetAncestor(m_hwnd.Get(), GA_ROOT);
  if (!root || root == m_hwnd.Get()) throw std::runtime_error("the strip sits on no form");
  return reinterpret_cast<WindowHandle>(root);
}

double WinTabStripHost::ScaleWidth() const {
  return ClientSizeOfStrip().cx;
}

void WinTabStripHost::SetStripHeight(int height) {
  RECT rc{};
  GetWindowRect(m_hwnd.Get(), &rc);
  if (rc.bottom - rc.top == height) return;
  SetWindowPos(m_hwnd.Get(), nullptr, 0, 0, rc.right - rc.left, height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WinTabStripHost::Present() {
  WindowDc dc(m_hwnd.Get());
  if (!dc.Get()) return;
  GdiCanvas canvas(dc.Get(), ClientSizeOfStrip());
  m_strip->PaintWindow(canvas);
}

void WinTabStripHost::TrackMouseLeave() {
  c_Subclass.TrackMouseTracking(m_hwnd.Get());
}

void WinTabStripHost::WatchOwnWindow() {
  bool unicode = false;
  if (c_Subclass.ssc_Subclass(m_hwnd.Get(), 0, 1, true, unicode, false))
    c_Subclass.ssc_AddMsg(m_hwnd.Get(), ALL_MESSAGES, MSG_BEFORE);
}

void WinTabStripHost::WatchContainer(WindowHandle container) {
  bool unicode = false;
  if (c_Subclass.ssc_Subclass(AsHwnd(container), 0, 1, true, unicode, false))
    c_Subclass.ssc_AddMsg(AsHwnd(container), WM_SIZE, MSG_AFTER);
}

std::uint32_t WinTabStripHost::SavedStyle(WindowHandle page) {
  return static_cast<std::uint32_t>(GetWindowLongA(AsHwnd(page), GWL_STYLE));
}

Size WinTabStripHost::ClientSize(WindowHandle container) {
  RECT rc{};
  GetClientRect(AsHwnd(container), &rc);
  return {rc.right, rc.bottom};
}

void WinTabStripHost::Adopt(WindowHandle page, WindowHandle container, Size size) {
  HWND hwnd = AsHwnd(page);
  SetParent(hwnd, AsHwnd(container));
  SetWindowStyleBits(hwnd, GWL_STYLE, WS_CAPTION | WS_THICKFRAME, WS_CHILD, SWP_FRAMECHANGED);
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
}

void WinTabStripHost::ShowOnTop(WindowHandle page, Size size) {
  SetWindowPos(AsHwnd(page), HWND_TOP, 0, 0, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void WinTabStripHost::MakeTopLevel(WindowHandle page, std::uint32_t savedStyle) {
  SetParent(AsHwnd(page), nullptr);
  SetWindowLongA(AsHwnd(page), GWL_STYLE, static_cast<LONG>(savedStyle));
}

const plat::Screen& WinTabStripHost::Screen() const {
  return TheScreen();
}

Rect WinTabStripHost::WindowRect(WindowHandle window) {
  RECT rc{};
  GetWindowRect(AsHwnd(window), &rc);
  return {rc.left, rc.top, rc.right, rc.bottom};
}

void WinTabStripHost::MoveAndShow(WindowHandle window, Point topLeft) {
  SetWindowPos(AsHwnd(window), nullptr, topLeft.x, topLeft.y, 0, 0,
               SWP_NOSIZE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

void WinTabStripHost::Invalidate(WindowHandle window) {
  RedrawWindow(AsHwnd(window), nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT);
}

void WinTabStripHost::Activate(WindowHandle window) {
  SetActiveWindow(AsHwnd(window));
}

}  // namespace brek::win32
