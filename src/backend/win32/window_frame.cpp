/*
 * Strips a window of its caption and borders and connects it to portable code: the constructor
 * changes the style and hooks the messages, and MsgCome passes mouse, close and settings messages
 * to the FrameEvents object. That object is not owned and must outlive the frame. Rectangles cross
 * the interface in logical pixels. While the outline is shown m_screenDc is set, which also tells
 * MsgCome that a drag is under way.
 */
#include "backend/win32/window_frame.h"

#include "backend/win32/dpi.h"

namespace brek::win32 {

HCURSOR SystemCursor(plat::Cursor c) {
  const char* id = IDC_ARROW;
  switch (c) {
    case plat::Cursor::SizeNS:
      id = IDC_SIZENS;
      break;
    case plat::Cursor::SizeNESW:
      id = IDC_SIZENESW;
      break;
    case plat::Cursor::SizeWE:
      id = IDC_SIZEWE;
      break;
    case plat::Cursor::SizeNWSE:
      id = IDC_SIZENWSE;
      break;
    case plat::Cursor::Arrow:
      break;
  }
  // With a null instance these are shared system cursors, which must not be destroyed.
  return LoadCursorA(nullptr, id);
}

WinWindowFrame::WinWindowFrame(HWND hwnd, plat::FrameEvents* events)
    : m_hwnd(hwnd), m_events(events), m_objSubclass(this) {
  // No caption, no border, no sizing frame; the system menu and minimise box
  // stay so that the taskbar button minimises, restores and closes.
  const LONG visible = GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE;
  SetWindowLongA(hwnd, GWL_STYLE, WS_SYSMENU | WS_MINIMIZEBOX | visible);
  // The system caches frame metrics, so the new style takes full effect only with
  // SWP_FRAMECHANGED; the other flags keep place, size, order and activation as they were.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_objSubclass.AddWindowMsgs(hwnd);
}

WinWindowFrame::~WinWindowFrame() {
  HideOutline();
  m_objSubclass.DeleteWindowMsg(m_hwnd);
}

Rect WinWindowFrame::WindowRect() const {
  RECT r{};
  GetWindowRect(m_hwnd, &r);
  return ScaleOf(m_hwnd).ToLogical(Rect{r.left, r.top, r.right, r.bottom});
}

void WinWindowFrame::MoveWindow(const Rect& logical) {
  const Rect r = ScaleOf(m_hwnd).ToDevice(logical);
  ::MoveWindow(m_hwnd, r.left, r.top, r.Width(), r.Height(), TRUE);
}

bool WinWindowFrame::IsMinimized() const {
  return IsIconic(m_hwnd) != FALSE;
}

void WinWindowFrame::SetMousePointer(plat::Cursor c) {
  // Null for the arrow lets WM_SETCURSOR pass on to the default handling.
  m_pointer = c == plat::Cursor::Arrow ? nullptr : SystemCursor(c);
  POINT p{};
  GetCursorPos(&p);
  // WM_SETCURSOR comes only with mouse input, so a pointer already over the window is changed at
  // once.
  if (WindowFromPoint(p) == m_hwnd) SetCursor(m_pointer ? m_pointer : SystemCursor(plat::Cursor::Arrow));
}

void WinWindowFrame::ShowOutline(const Rect& logical) {
  const Rect r = ScaleOf(m_hwnd).ToDevice(logical);
  const RECT next{r.left, r.top, r.right, r.bottom};
  if (!m_screenDc) {
    m_screenDc.emplace(nullptr);
    // The outline follows the cursor beyond the window.
    SetCapture(m_hwnd);
  } else {
    DrawFocusRect(m_screenDc->Get(), &m_drawn);  // inverting twice erases
  }
  DrawFocusRect(m_screenDc->Get(), &next);
  // Erasing means drawing the very same rectangle again, so the device coordinates are kept and
  // not recomputed, in case the scale changes between.
  m_drawn = next;
}

void WinWindowFrame::HideOutline() {
  if (!m_screenDc) return;
  DrawFocusRect(m_screenDc->Get(), &m_drawn);
  // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED at once
  // and MsgCome would take it for an interrupted drag.
  m_screenDc.reset();
  if (GetCapture() == m_hwnd) ReleaseCapture();
}

void WinWindowFrame::MsgCome(bool bBefore, bool& bHandled, LRESULT& lReturn, HWND& hWnd, UINT& uMsg,
                             WPARAM& wParam, LPARAM& lParam) {
  if (!bBefore || hWnd != m_hwnd) return;
  switch (uMsg) {
    case WM_SETTINGCHANGE:
      m_events->OnSettingChange();
      break;
    case WM_SYSCOMMAND:
      // The system uses the low four bits itself, so 0xF063 must be masked to 0xF060 to match
      // SC_CLOSE. If OnSystemClose returns false, the command goes on to its normal handling.
      if ((wParam & 0xFFF0) == SC_CLOSE && m_events->OnSystemClose()) {
        bHandled = true;
        lReturn = 0;
      }
      break;
    case WM_MOUSEMOVE:
      m_events->OnMouseMove((wParam & MK_LBUTTON) != 0);
      break;
    case WM_LBUTTONDOWN:
      m_events->OnLeftButtonDown();
      break;
    case WM_LBUTTONUP:
      m_events->OnLeftButtonUp();
      break;
    case WM_CAPTURECHANGED:
      // Another window took the mouse in the middle of sizing: end it as a
      // release would, so that no outline is left on the screen.
      if (m_screenDc && reinterpret_cast<HWND>(lParam) != m_hwnd) m_events->OnLeftButtonUp();
      break;
    case WM_SETCURSOR:
      // The window's own mouse pointer over its own surface.
      if (m_pointer && reinterpret_cast<HWND>(wParam) == m_hwnd && LOWORD(lParam) == HTCLIENT) {
        SetCursor(m_pointer);
        // Without this the default handling would set the class cursor again.
        bHandled = true;
        lReturn = TRUE;
      }
      break;
    default:
      break;
  }
}

std::unique_ptr<plat::WindowFrame> WinWindowFrameFactory::SetWindowStyle(WindowHandle window,
                                                                         plat::FrameEvents* events) {
  return std::make_unique<WinWindowFrame>(reinterpret_cast<HWND>(window), events);
}

}  // namespace brek::win32
