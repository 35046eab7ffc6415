// The Windows host of the skinned title frame. Dragging sends the window a
// press on its caption, so the system moves it until the button is released.
#include <utility>

#include "backend/win32/ibutton_host.h"
#include "backend/win32/win_app.h"
#include "controls/twips.h"

namespace brek::win32 {
namespace {

constexpr char kFrameClass[] = "BrekmoorSkinFrame";

}  // namespace

WinFrameSite::WinFrameSite(HWND parent, plat::Graphics& graphics) : m_graphics(graphics) {
  // A window class is registered once per process; the static's initialiser runs for the first
  // site only.
  static const bool registered = [] {
    WNDCLASSA wc{};
    // Without CS_DBLCLKS Windows would send no double-click messages to this class.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = TheApp().Instance();
    wc.lpszClassName = kFrameClass;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  // The returned handle is not needed here: WndProc stores it in m_hwnd during WM_NCCREATE, before
  // this call returns. The window starts at size zero until SizeChanged is called.
  CreateWindowExA(0, kFrameClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                  TheApp().Instance(), this);
  RaiseAboveSiblings(m_hwnd);
}

WinFrameSite::~WinFrameSite() {
  // Cleared first, so that messages sent during DestroyWindow get default handling and do not
  // reach the frame.
  m_frame = nullptr;
  if (m_hwnd) DestroyWindow(m_hwnd);
}

void WinFrameSite::MoveWindowByDrag(WindowHandle window, std::function<void()> ended) {
  // Mouse capture held by a window of this thread would keep the system's move loop from getting
  // the mouse.
  ReleaseCapture();
  // Returns when the system's move loop has ended with the button's release.
  SendMessageA(reinterpret_cast<HWND>(window), WM_NCLBUTTONDOWN, HTCAPTION, 0);
  ended();
}

void WinFrameSite::SizeChanged(Size pixels) {
  SetWindowPos(m_hwnd, nullptr, 0, 0, pixels.cx, pixels.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WinFrameSite::PositionChanged(Point pixels) {
  SetWindowPos(m_hwnd, nullptr, pixels.x, pixels.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK WinFrameSite::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == WM_NCCREATE) {
    auto* site = static_cast<WinFrameSite*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    site->m_hwnd = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(site));
  }
  // Null for messages that come before WM_NCCREATE and after WM_NCDESTROY; those get default
  // handling.
  auto* site = reinterpret_cast<WinFrameSite*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    // Tells the destructor that the window is already gone, for instance because its parent was
    // destroyed first.
    if (site) site->m_hwnd = nullptr;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  if (!site || !site->m_frame) return DefWindowProcA(hwnd, msg, wParam, lParam);
  try {
    return site->Handle(msg, wParam, lParam);
  } catch (...) {
    // An exception must not unwind through the system's window-procedure frames, so it ends here
    // and the message counts as handled.
    return 0;
  }
}

LRESULT WinFrameSite::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  BForm& f = *m_frame;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region; without it Windows would keep sending
      // WM_PAINT.
      if (HDC dc = BeginPaint(m_hwnd, &ps)) {
        PaintSurface(dc, f.Image());
        EndPaint(m_hwnd, &ps);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased, since the image is painted over it; erasing first would
      // flicker.
      return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      f.OnMouseDown(msg == WM_LBUTTONDOWN   ? 1
                    : msg == WM_RBUTTONDOWN ? 2
                                            : 4,
                    ShiftNow(), TwipsX(lParam), TwipsY(lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      // Windows sends this in place of the second press, so a double click gives the frame one
      // OnMouseDown and one OnDblClick.
      f.OnDblClick();
      return 0;
    case WM_MOUSEMOVE:
      f.OnMouseMove(ButtonsHeld(wParam), ShiftNow(), TwipsX(lParam), TwipsY(lParam));
      return 0;
    default:
      return DefWindowProcA(m_hwnd, msg, wParam, lParam);
  }
}

std::unique_ptr<BForm> WinControlFactory::CreateBForm(WindowHandle parent) {
  auto site = std::make_unique<WinFrameSite>(reinterpret_cast<HWND>(parent), m_graphics);
  // Taken before the move below, which gives the site to the frame and leaves the local pointer
  // null.
  WinFrameSite* raw = site.get();
  auto frame = std::make_unique<BForm>(std::move(site));
  raw->Attach(frame.get());
  return frame;
}

}  // namespace brek::win32
