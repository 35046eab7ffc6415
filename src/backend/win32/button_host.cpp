// The Windows host of the skinned button and the helpers both control
// hosts share.
#include "backend/win32/button_host.h"

#include "backend/win32/canvas_gdi.h"
#include "backend/win32/dpi.h"
#include "backend/win32/handles.h"
#include "backend/win32/input.h"
#include "backend/win32/shape_region.h"
#include "backend/win32/text.h"
#include "backend/win32/win_app.h"
#include "backend/win32/win_screen.h"
#include "controls/shape_runs.h"
#include "controls/twips.h"

namespace brek::win32 {
namespace {

constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT kHoverInterval = 50;  // ms

}  // namespace

// The pointer position of a mouse message (signed client pixels of the
// window) in the twips the controls' events carry, at the window's twips
// per pixel.
float TwipsX(HWND hwnd, LPARAM lParam) {
  return ScaleOf(hwnd).TwipsFromDevice(static_cast<short>(LOWORD(lParam)));
}
float TwipsY(HWND hwnd, LPARAM lParam) {
  return ScaleOf(hwnd).TwipsFromDevice(static_cast<short>(HIWORD(lParam)));
}

void PaintSurface(HDC dc, const plat::Canvas& surface, const DpiScale& scale) {
  const auto* source = dynamic_cast<const GdiSource*>(&surface);
  if (!source) return;
  const SourcePixels pixels = source->PixelsFor(scale.dpi);
  if (!pixels.dc) return;
  const Size s = DpiScale{pixels.dpi}.ToDevice(surface.GetSize());
  const Size d = scale.ToDevice(surface.GetSize());
  if (s == d) {
    BitBlt(dc, 0, 0, s.cx, s.cy, pixels.dc, 0, 0, SRCCOPY);
    return;
  }
  // A surface drawn at another scale: whole pixels repeated or dropped, so
  // that the skins' key-colour edges stay sharp.
  const int old = SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, 0, 0, d.cx, d.cy, pixels.dc, 0, 0, s.cx, s.cy, SRCCOPY);
  SetStretchBltMode(dc, old);
}

void SetSystemCursor(SystemCursor cursor) {
  ::SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(static_cast<int>(cursor))));
}

void WinButtonSite::DescribeClass(WNDCLASSEXA& wc) {
  wc.style = CS_DBLCLKS;
  wc.hCursor = nullptr;  // the button sets its own
}

WinButtonSite::WinButtonSite(HWND parent, plat::Graphics& graphics) : m_graphics(graphics) {
  CreateOwnWindow(0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent);
  m_graphics.SetWindow(Hwnd());
  RaiseAboveSiblings(Hwnd());
}

void WinButtonSite::AccessibleNameChanged(const std::string& name) {
  if (Hwnd()) SetWindowTextW(Hwnd(), Utf8ToWide(name).c_str());
}

std::wstring WinButtonSite::DefaultAction(long child) const {
  return child == CHILDID_SELF ? L"按下" : L"";  // "press", as the system's own buttons say
}

WinButtonSite::~WinButtonSite() {
  m_button = nullptr;
  m_accessible.Disconnect();
  DestroyOwnWindow();
}

LRESULT WinButtonSite::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A window destroyed before its site (with its parent) is answered for no more.
  if (msg == WM_DESTROY) m_accessible.Disconnect();
  if (!m_button) return DefaultHandling(msg, wParam, lParam);
  // Every call into the button may destroy it (and this site): return
  // right after it.
  iButton& b = *m_button;
  const HWND hwnd = Hwnd();
  switch (msg) {
    case WM_PAINT: {
      PaintScope paint(hwnd);
      if (paint.Dc()) PaintSurface(paint.Dc(), b.Image(), ScaleOf(hwnd));
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case kRescaleMessage:
      m_bounds.Rescale(hwnd);
      // Surface, state pictures and shape again at the new scale, now: the
      // region must not wait for the next repaint.
      b.OnScaleChanged();
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE:
      b.OnMouseMove(ButtonsHeld(wParam), ShiftOf(wParam), TwipsX(hwnd, lParam), TwipsY(hwnd, lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetCapture(hwnd);
      b.OnMouseDown(ButtonOf(msg), ShiftOf(wParam), TwipsX(hwnd, lParam), TwipsY(hwnd, lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      SetCapture(hwnd);
      b.OnDblClick();
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      b.OnMouseUp(ButtonOf(msg), ShiftOf(wParam), TwipsX(hwnd, lParam), TwipsY(hwnd, lParam));
      return 0;
    case WM_KEYDOWN:
      b.OnKeyDown(static_cast<std::int16_t>(wParam), ShiftNow());
      return 0;
    case WM_KEYUP:
      b.OnKeyUp(static_cast<std::int16_t>(wParam), ShiftNow());
      return 0;
    case WM_CHAR:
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
    case WM_GETOBJECT:
      if (const std::optional<LRESULT> answer = m_accessible.Answer(hwnd, wParam, lParam)) return *answer;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case kAccessibleActionMessage:
      b.PressByAction();
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

bool WinButtonSite::IsMouseOver() const {
  POINT p;
  if (!GetCursorPos(&p)) return false;
  return WindowFromPoint(p) == Hwnd();
}

void WinButtonSite::EnableHoverTimer(bool enabled) {
  if (!Hwnd() || enabled == m_timer) return;
  m_timer = enabled;
  if (enabled)
    SetTimer(Hwnd(), kHoverTimer, kHoverInterval, nullptr);
  else
    KillTimer(Hwnd(), kHoverTimer);
}

void WinButtonSite::SizeChanged(Size pixels) {
  m_bounds.SetSize(Hwnd(), pixels);
}

void WinButtonSite::PositionChanged(Point pixels) {
  m_bounds.SetPosition(Hwnd(), pixels);
}

const plat::Screen& WinButtonSite::Screen() const {
  return TheScreen();
}

void WinButtonSite::SetMaskPicture(const plat::Surface* picture) {
  const auto* source = picture ? dynamic_cast<const GdiSource*>(picture) : nullptr;
  const int windowDpi = WindowDpi(Hwnd());
  const SourcePixels pixels = source ? source->PixelsFor(windowDpi) : SourcePixels{};
  if (!pixels.dc) {
    SetWindowRgn(Hwnd(), nullptr, TRUE);
    return;
  }
  // The window keeps the pixels that are not of the key colour.
  const COLORREF key = RGB(RedOf(plat::kKeyColor), GreenOf(plat::kKeyColor), BlueOf(plat::kKeyColor));
  HDC dc = pixels.dc;
  // From the picture's own pixels where it is drawn at the window's scale;
  // otherwise from its logical pixels, scaled.
  const bool sameScale = pixels.dpi == windowDpi;
  const Size s = sameScale ? DpiScale{windowDpi}.ToDevice(picture->GetSize()) : picture->GetSize();
  const DpiScale sourceScale{pixels.dpi};
  auto covered = [&](int x, int y) {
    if (sameScale) return GetPixel(dc, x, y) != key;
    const Point at = sourceScale.ToDevice(Point{x, y});
    return GetPixel(dc, at.x, at.y) != key;
  };
  UniqueRgn shape(sameScale ? RegionOfRuns(ShapeRuns(s, covered), s)
                            : RegionOfRuns(ShapeRuns(s, covered), s, windowDpi));
  SetWindowRgn(Hwnd(), shape.Release(), TRUE);  // the window owns the region
}

std::unique_ptr<iButton> WinControlFactory::CreateiButton(WindowHandle parent) {
  auto site = std::make_unique<WinButtonSite>(reinterpret_cast<HWND>(parent), m_graphics);
  WinButtonSite* raw = site.get();
  auto button = std::make_unique<iButton>(std::move(site), &m_pictures);
  raw->Attach(button.get());
  button->OnShow();  // created visible: this is its first showing
  return button;
}

}  // namespace brek::win32
