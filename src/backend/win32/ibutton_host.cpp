// The Windows host of the skinned button and the helpers both control
// hosts share.
#include "backend/win32/ibutton_host.h"

#include "backend/win32/canvas_gdi.h"
#include "backend/win32/handles.h"
#include "backend/win32/shape_region.h"
#include "backend/win32/win_app.h"
#include "backend/win32/win_screen.h"
#include "controls/shape_runs.h"
#include "controls/twips.h"

namespace brek::win32 {
namespace {

constexpr char kButtonClass[] = "BrekmoorSkinButton";
constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT kHoverInterval = 50;  // ms

}  // namespace

// The pointer position of a mouse message (signed client pixels) in the
// twips the controls' events carry.
float TwipsX(LPARAM lParam) {
  // The cast to short keeps the sign: with the mouse captured, a pointer one pixel left of the
  // window arrives as 0xFFFF and must become -1, not 65535.
  return twips::FromInputPixels(static_cast<short>(LOWORD(lParam)));
}
float TwipsY(LPARAM lParam) {
  return twips::FromInputPixels(static_cast<short>(HIWORD(lParam)));
}

// The MK_ flags are mapped one by one because their values differ from the controls' numbering:
// left and middle held arrive as 0x01 | 0x10 and leave as 1 | 4 = 5.
std::int16_t ButtonsHeld(WPARAM wParam) {
  return static_cast<std::int16_t>(((wParam & MK_LBUTTON) ? 1 : 0) | ((wParam & MK_RBUTTON) ? 2 : 0) |
                                   ((wParam & MK_MBUTTON) ? 4 : 0));
}

// GetKeyState is negative while a key is down, and it reports the state as of the message being
// handled, not the keyboard at this instant.
std::int16_t ShiftNow() {
  return static_cast<std::int16_t>((GetKeyState(VK_SHIFT) < 0 ? 1 : 0) |
                                   (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                                   (GetKeyState(VK_MENU) < 0 ? 4 : 0));
}

void PaintSurface(HDC dc, const plat::Canvas& surface) {
  const auto* source = dynamic_cast<const GdiSource*>(&surface);
  // A surface that is not a GDI buffer, or has no DC yet, draws nothing.
  if (!source || !source->SourceDc()) return;
  const Size s = surface.GetSize();
  BitBlt(dc, 0, 0, s.cx, s.cy, source->SourceDc(), 0, 0, SRCCOPY);
}

void SetSystemCursor(SystemCursor cursor) {
  ::SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(static_cast<int>(cursor))));
}

// Registers the window class once per process, then creates the child with no size; SizeChanged
// and PositionChanged place it later.
WinButtonSite::WinButtonSite(HWND parent, plat::Graphics& graphics) : m_graphics(graphics) {
  static const bool registered = [] {
    WNDCLASSA wc{};
    // CS_DBLCLKS makes the system send the double-click messages that Handle forwards.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = TheApp().Instance();
    wc.lpszClassName = kButtonClass;  // no class cursor: the button sets its own
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  // The result is not stored here: WndProc sets m_hwnd during WM_NCCREATE, from the this pointer
  // passed as the last argument. If creation fails, m_hwnd is null.
  CreateWindowExA(0, kButtonClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                  parent, nullptr, TheApp().Instance(), this);
  RaiseAboveSiblings(m_hwnd);
}

WinButtonSite::~WinButtonSite() {
  // Cleared first, so that the messages DestroyWindow sends synchronously go to DefWindowProc and
  // not to a button that is itself being destroyed.
  m_button = nullptr;
  if (m_hwnd) DestroyWindow(m_hwnd);
}

LRESULT CALLBACK WinButtonSite::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  // The first message that carries the site pointer; storing it in the window's user data lets
  // every later message find its site.
  if (msg == WM_NCCREATE) {
    auto* site = static_cast<WinButtonSite*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    site->m_hwnd = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(site));
  }
  auto* site = reinterpret_cast<WinButtonSite*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // The window may die before the site, for example together with its parent. Clearing both links
  // keeps the destructor from destroying the handle a second time.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    if (site) site->m_hwnd = nullptr;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  // Holds for messages sent before Attach, which include those of the window's creation, and for
  // those sent while the site is being destroyed.
  if (!site || !site->m_button) return DefWindowProcA(hwnd, msg, wParam, lParam);
  try {
    // Only the returned value is used afterwards, since the site may be gone by then.
    return site->Handle(msg, wParam, lParam);
  } catch (...) {
    return 0;  // nothing may escape into the system's dispatch
  }
}

LRESULT WinButtonSite::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Every call into the button may destroy it (and this site): return
  // right after it.
  iButton& b = *m_button;
  // A local copy, so that the cases below need not read the member again.
  const HWND hwnd = m_hwnd;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region; without it the system would keep sending
      // WM_PAINT.
      if (HDC dc = BeginPaint(hwnd, &ps)) {
        PaintSurface(dc, b.Image());
        EndPaint(hwnd, &ps);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased: WM_PAINT copies the whole surface, and erasing first
      // would only flicker.
      return 1;
    case WM_MOUSEMOVE:
      b.OnMouseMove(ButtonsHeld(wParam), ShiftNow(), TwipsX(lParam), TwipsY(lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // Windows does not give a child window the focus on a click, so the press takes it here.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // Capture brings the moves and the release to this window even when the pointer has left it.
      SetCapture(hwnd);
      b.OnMouseDown(msg == WM_LBUTTONDOWN   ? 1
                    : msg == WM_RBUTTONDOWN ? 2
                                            : 4,
                    ShiftNow(), TwipsX(lParam), TwipsY(lParam));
      return 0;
    // With CS_DBLCLKS the second press arrives as this message instead of a button-down, so
    // capture has to be taken here as well for the release that follows.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      SetCapture(hwnd);
      b.OnDblClick();
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // Released before the button hears of it, because OnMouseUp may destroy the window. The
      // check leaves a capture that has passed to another window alone.
      if (GetCapture() == hwnd) ReleaseCapture();
      b.OnMouseUp(msg == WM_LBUTTONUP   ? 1
                  : msg == WM_RBUTTONUP ? 2
                                        : 4,
                  ShiftNow(), TwipsX(lParam), TwipsY(lParam));
      return 0;
    case WM_KEYDOWN:
      b.OnKeyDown(static_cast<std::int16_t>(wParam), ShiftNow());
      return 0;
    case WM_KEYUP:
      b.OnKeyUp(static_cast<std::int16_t>(wParam), ShiftNow());
      return 0;
    case WM_CHAR:
      // An ANSI window receives the character code in the low byte.
      b.OnKeyPress(static_cast<std::int16_t>(wParam & 0xFF));
      return 0;
    case WM_SETFOCUS:
      b.OnGotFocus();
      return 0;
    case WM_KILLFOCUS:
      b.OnLostFocus();
      return 0;
    case WM_TIMER:
      if (wParam == kHoverTimer) b.OnHoverTimer();
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// WindowFromPoint respects the window region, so a pointer over a corner cut away by
// SetMaskPicture does not count as over the button.
bool WinButtonSite::IsMouseOver() const {
  POINT p;
  if (!GetCursorPos(&p)) return false;
  return WindowFromPoint(p) == m_hwnd;
}

void WinButtonSite::EnableHoverTimer(bool enabled) {
  // Repeated calls with the same state do nothing, so a running timer is not restarted and its
  // interval not stretched.
  if (!m_hwnd || enabled == m_timer) return;
  m_timer = enabled;
  if (enabled)
    SetTimer(m_hwnd, kHoverTimer, kHoverInterval, nullptr);
  else
    KillTimer(m_hwnd, kHoverTimer);
}

void WinButtonSite::SizeChanged(Size pixels) {
  SetWindowPos(m_hwnd, nullptr, 0, 0, pixels.cx, pixels.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WinButtonSite::PositionChanged(Point pixels) {
  SetWindowPos(m_hwnd, nullptr, pixels.x, pixels.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

const plat::Screen& WinButtonSite::Screen() const {
  return TheScreen();
}

// Cuts the window to the picture's shape. Without a usable GDI picture the region is removed and
// the full rectangle shows again.
void WinButtonSite::SetMaskPicture(const plat::Surface* picture) {
  const auto* source = picture ? dynamic_cast<const GdiSource*>(picture) : nullptr;
  if (!source || !source->SourceDc()) {
    SetWindowRgn(m_hwnd, nullptr, TRUE);
    return;
  }
  // The window keeps the pixels that are not of the key colour.
  const Size s = picture->GetSize();
  const COLORREF key = RGB(RedOf(plat::kKeyColor), GreenOf(plat::kKeyColor), BlueOf(plat::kKeyColor));
  HDC dc = source->SourceDc();
  // Runs of pixels that differ from the key colour become one region; a row of key, red, red, key
  // keeps only x = 1 and 2.
  UniqueRgn shape(RegionOfRuns(ShapeRuns(s, [&](int x, int y) { return GetPixel(dc, x, y) != key; }), s));
  SetWindowRgn(m_hwnd, shape.Release(), TRUE);  // the window owns the region
}

// The site and its window must exist before the button, which takes ownership of the site. The raw
// pointer stays usable after the move, and Attach then opens the way for messages to reach the
// button.
std::unique_ptr<iButton> WinControlFactory::CreateiButton(WindowHandle parent) {
  auto site = std::make_unique<WinButtonSite>(reinterpret_cast<HWND>(parent), m_graphics);
  WinButtonSite* raw = site.get();
  auto button = std::make_unique<iButton>(std::move(site), &m_pictures);
  raw->Attach(button.get());
  button->OnShow();  // created visible: this is its first showing
  return button;
}

}  // namespace brek::win32
