#include "backend/win32/win_child.h"

#include <exception>
#include <string>
#include <utility>

#include "backend/win32/win_app.h"

namespace brek::win32 {
namespace {

constexpr char kChildClass[] = "BrekmoorChild";

void Register() {
  WNDCLASSEXA wc{};
  HINSTANCE instance = TheApp().Instance();
  if (GetClassInfoExA(instance, kChildClass, &wc)) return;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kChildClass;
  RegisterClassExA(&wc);
}

COLORREF ToColorRef(Color c) {
  return RGB(RedOf(c), GreenOf(c), BlueOf(c));
}

}  // namespace

WinChild::WinChild(HWND parent, const Rect& r, Color back, HBITMAP bitmap, plat::ChildEvents events)
    : m_back(back), m_bitmap(bitmap), m_events(std::move(events)) {
  Register();
  m_hwnd.Reset(CreateWindowExA(0, kChildClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                               r.left, r.top, r.Width(), r.Height(), parent, nullptr, TheApp().Instance(),
                               nullptr));
  if (!m_hwnd) return;
  RaiseAboveSiblings(m_hwnd.Get());
  // The class procedure is the system's; ours takes over from creation on.
  SetWindowLongPtrA(m_hwnd.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(m_hwnd.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc));
}

WinChild::~WinChild() {
  if (m_hwnd) SetWindowLongPtrA(m_hwnd.Get(), GWLP_USERDATA, 0);
}

void WinChild::Move(const Rect& r) {
  MoveWindow(m_hwnd.Get(), r.left, r.top, r.Width() < 0 ? 0 : r.Width(), r.Height() < 0 ? 0 : r.Height(),
             TRUE);
}

void WinChild::SetVisible(bool visible) {
  ShowWindow(m_hwnd.Get(), visible ? SW_SHOW : SW_HIDE);
}

bool WinChild::IsVisible() const {
  return IsWindowVisible(m_hwnd.Get()) != FALSE;
}

Size WinChild::ClientSize() const {
  RECT rc{};
  GetClientRect(m_hwnd.Get(), &rc);
  return {rc.right, rc.bottom};
}

LRESULT CALLBACK WinChild::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  auto* self = reinterpret_cast<WinChild*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  try {
    return self->Handle(msg, wParam, lParam);
  } catch (const std::exception& e) {
    TheApp().LogEvent(std::string("Child window: ") + e.what());
  } catch (...) {
    TheApp().LogEvent("Child window: unknown exception");
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT WinChild::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = m_hwnd.Get();
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc{};
      GetClientRect(hwnd, &rc);
      UniqueBrush brush(CreateSolidBrush(ToColorRef(m_back)));
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush.Get());
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (m_bitmap) {
        UniqueDc mem(CreateCompatibleDC(dc));
        SelectObjectScope select(mem.Get(), m_bitmap.Get());
        BITMAP bm{};
        GetObjectA(m_bitmap.Get(), sizeof bm, &bm);
        BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem.Get(), 0, 0, SRCCOPY);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (m_events.click) {
        m_pressed = true;
        SetCapture(hwnd);
      }
      if (m_events.mouse) m_events.mouse();
      return 0;
    case WM_RBUTTONDOWN:
    case WM_MOUSEMOVE:
      if (m_events.mouse) m_events.mouse();
      break;
    case WM_LBUTTONUP: {
      if (!m_pressed) break;
      m_pressed = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      RECT r{};
      GetClientRect(hwnd, &r);
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      // The handler may release this child and its form.
      if (PtInRect(&r, at) && m_events.click) m_events.click();
      return 0;
    }
    case WM_CAPTURECHANGED:
      m_pressed = false;
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace brek::win32
