#include "backend/win32/win_child.h"

#include <utility>

#include "controls/twips.h"

namespace brek::win32 {
namespace {

COLORREF ToColorRef(Color c) {
  return RGB(RedOf(c), GreenOf(c), BlueOf(c));
}

}  // namespace

WinChild::WinChild(HWND parent, const Rect& r, Color back, std::unique_ptr<GdiPicture> picture,
                   plat::ChildEvents events)
    : m_back(back), m_picture(std::move(picture)), m_events(std::move(events)) {
  if (CreateOwnWindow(0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent)) {
    m_bounds.Place(Hwnd(), r);
    RaiseAboveSiblings(Hwnd());
  }
}

void WinChild::Move(const Rect& r) {
  m_bounds.Place(Hwnd(), r);
}

void WinChild::SetVisible(bool visible) {
  ShowWindow(Hwnd(), visible ? SW_SHOW : SW_HIDE);
}

bool WinChild::IsVisible() const {
  return IsWindowVisible(Hwnd()) != FALSE;
}

int WinChild::PictureSet() const {
  return m_picture ? m_picture->SetFor(WindowDpi(Hwnd())) : scale::kSet100;
}

Size WinChild::ClientSize() const {
  RECT rc{};
  GetClientRect(Hwnd(), &rc);
  return ScaleOf(Hwnd()).ToLogical(Size{rc.right, rc.bottom});
}

LRESULT WinChild::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = Hwnd();
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc{};
      GetClientRect(hwnd, &rc);
      UniqueBrush brush(CreateSolidBrush(ToColorRef(m_back)));
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush.Get());
      return 1;
    }
    case WM_PAINT: {
      const PaintScope paint(hwnd);
      const HDC dc = paint.Dc();
      const DpiScale scale = ScaleOf(hwnd);
      if (const SourcePixels pixels = m_picture ? m_picture->PixelsFor(scale.dpi) : SourcePixels{};
          dc && pixels.dc) {
        BITMAP bm{};
        GetObjectA(GetCurrentObject(pixels.dc, OBJ_BITMAP), sizeof bm, &bm);
        // Pixel for pixel when the set is the window's scale; otherwise
        // whole pixels repeated or dropped to it.
        const double factor = scale.Factor() * kDesignDpi / pixels.dpi;
        const Size d{twips::Nearest(bm.bmWidth * factor), twips::Nearest(bm.bmHeight * factor)};
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, 0, 0, d.cx, d.cy, pixels.dc, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
      }
      return 0;
    }
    case kRescaleMessage:
      m_bounds.Rescale(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
      if (m_events.click) {
        m_pressed = true;
        SetCapture(hwnd);
      }
      if (m_events.mouse) {
        const auto mouse = m_events.mouse;  // may release this child: run from a copy
        mouse();
      }
      return 0;
    case WM_RBUTTONDOWN:
    case WM_MOUSEMOVE:
      if (m_events.mouse) {
        const auto mouse = m_events.mouse;  // may release this child: run from a copy
        mouse();
      }
      break;
    case WM_LBUTTONUP: {
      if (!m_pressed) break;
      m_pressed = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      RECT r{};
      GetClientRect(hwnd, &r);
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      // The handler may release this child and its form.
      // The handler may release this child: it runs from a copy that
      // outlives the child it belongs to.
      if (PtInRect(&r, at) && m_events.click) {
        const auto click = m_events.click;
        click();
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      m_pressed = false;
      break;
    default:
      break;
  }
  return DefaultHandling(msg, wParam, lParam);
}

}  // namespace brek::win32
