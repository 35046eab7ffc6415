// The Windows host of the skinned title frame. Dragging sends the window a
// press on its caption, so the system moves it until the button is released.
#include "backend/win32/frame_host.h"

#include <utility>

#include "backend/win32/input.h"
#include "backend/win32/text.h"
#include "backend/win32/win_app.h"
#include "controls/twips.h"

namespace brek::win32 {
namespace {}  // namespace

void WinFrameSite::DescribeClass(WNDCLASSEXA& wc) {
  wc.style = CS_DBLCLKS;
  wc.hCursor = nullptr;  // the frame sets its own
}

WinFrameSite::WinFrameSite(HWND parent, plat::Graphics& graphics) : m_graphics(graphics) {
  CreateOwnWindow(0, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent);
  m_graphics.SetWindow(Hwnd());
  RaiseAboveSiblings(Hwnd());
}

WinFrameSite::~WinFrameSite() {
  m_frame = nullptr;
  m_accessible.Disconnect();
  DestroyOwnWindow();
}

void WinFrameSite::CaptionChanged(const std::string& caption) {
  // The window's text is what technologies read as the title bar's name.
  if (Hwnd()) SetWindowTextW(Hwnd(), Utf8ToWide(caption).c_str());
}

void WinFrameSite::MoveWindowByDrag(WindowHandle window, std::function<void()> ended) {
  ReleaseCapture();
  // Returns when the system's move loop has ended with the button's release.
  SendMessageA(reinterpret_cast<HWND>(window), WM_NCLBUTTONDOWN, HTCAPTION, 0);
  ended();
}

void WinFrameSite::SizeChanged(Size pixels) {
  m_bounds.SetSize(Hwnd(), pixels);
}

void WinFrameSite::PositionChanged(Point pixels) {
  m_bounds.SetPosition(Hwnd(), pixels);
}

LRESULT WinFrameSite::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) m_accessible.Disconnect();  // as a button's (button_host.cpp)
  if (!m_frame) return DefaultHandling(msg, wParam, lParam);
  BForm& f = *m_frame;
  const HWND hwnd = Hwnd();
  switch (msg) {
    case WM_PAINT: {
      PaintScope paint(hwnd);
      if (paint.Dc()) PaintSurface(paint.Dc(), f.Image(), ScaleOf(hwnd));
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case kRescaleMessage:
      m_bounds.Rescale(hwnd);
      f.OnScaleChanged();
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      f.OnMouseDown(ButtonOf(msg), ShiftOf(wParam), TwipsX(hwnd, lParam), TwipsY(hwnd, lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      f.OnDblClick();
      return 0;
    case WM_MOUSEMOVE:
      f.OnMouseMove(ButtonsHeld(wParam), ShiftOf(wParam), TwipsX(hwnd, lParam), TwipsY(hwnd, lParam));
      return 0;
    case WM_GETOBJECT:
      if (const std::optional<LRESULT> answer = m_accessible.Answer(hwnd, wParam, lParam)) return *answer;
      return DefaultHandling(msg, wParam, lParam);
    default:
      return DefaultHandling(msg, wParam, lParam);
  }
}

std::unique_ptr<BForm> WinControlFactory::CreateBForm(WindowHandle parent) {
  auto site = std::make_unique<WinFrameSite>(reinterpret_cast<HWND>(parent), m_graphics);
  WinFrameSite* raw = site.get();
  auto frame = std::make_unique<BForm>(std::move(site));
  raw->Attach(frame.get());
  return frame;
}

}  // namespace brek::win32
