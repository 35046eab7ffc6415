// Owners, colour keys, icons, child pictures and holders, and moving of WinForm.
#include <string>

#include "backend/win32/login_bg_hook.h"
#include "backend/win32/text.h"
#include "backend/win32/win_app.h"
#include "backend/win32/win_form.h"

namespace brek::win32 {
namespace {

constexpr char kPictureClass[] = "BrekmoorPicture";
constexpr char kHolderClass[] = "BrekmoorHolder";

COLORREF ToColorRef(Color c) {
  return RGB(RedOf(c), GreenOf(c), BlueOf(c));
}

}  // namespace

struct WinForm::Picture {
  WinForm* form = nullptr;
  int id = 0;
  HWND hwnd = nullptr;
  UniqueBitmap bitmap;
  bool pressed = false;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
  void Paint();
};

namespace {

void RegisterChildClass(const char* name, WNDPROC proc) {
  HINSTANCE instance = TheApp().Instance();
  WNDCLASSEXA wc{};
  if (GetClassInfoExA(instance, name, &wc)) return;
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.lpszClassName = name;
  RegisterClassExA(&wc);
}

// The holder paints its parent's back colour and clips what it holds.
LRESULT CALLBACK HolderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == WM_ERASEBKGND) {
    // The parent form answers with its own back colour.
    return SendMessageA(GetParent(hwnd), WM_ERASEBKGND, wParam, 0);
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK WinForm::Picture::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == WM_NCCREATE) {
    auto* p = static_cast<Picture*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    p->hwnd = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
  }
  auto* p = reinterpret_cast<Picture*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!p) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      p->hwnd = nullptr;
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      p->Paint();
      return 0;
    case WM_LBUTTONDOWN:
      p->pressed = true;
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      // A click is a press and a release of the left button on the picture.
      const bool wasPressed = p->pressed;
      p->pressed = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      RECT r{};
      GetClientRect(hwnd, &r);
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      // The handler may destroy the form and this picture with it.
      if (wasPressed && PtInRect(&r, at) && p->form->m_events) {
        try {
          p->form->m_events->OnChildClick(p->id);
        } catch (...) {
        }
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      p->pressed = false;
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void WinForm::Picture::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r{};
  GetClientRect(hwnd, &r);
  UniqueBrush back(CreateSolidBrush(ToColorRef(form->m_backColor.value_or(Rgb(255, 255, 255)))));
  FillRect(dc, &r, back.Get());
  if (bitmap) {
    BITMAP info{};
    GetObjectA(bitmap.Get(), sizeof(info), &info);
    UniqueDc mem(CreateCompatibleDC(dc));
    SelectObjectScope select(mem.Get(), bitmap.Get());
    BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, mem.Get(), 0, 0, SRCCOPY);
  }
  EndPaint(hwnd, &ps);
}

bool WinForm::HandleChildrenMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND: {
      if (!m_backBrush) return false;
      RECT r{};
      GetClientRect(m_hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, m_backBrush.Get());
      result = 1;
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (!m_events) return false;
      m_events->OnMouseDown(msg == WM_LBUTTONDOWN   ? 1
                            : msg == WM_MBUTTONDOWN ? 2
                                                    : 3,
                            {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      result = 0;
      return true;
    default:
      return false;
  }
}

void WinForm::SetOwner(WindowHandle owner) {
  SetWindowLongPtrA(m_hwnd, GWLP_HWNDPARENT, static_cast<LONG_PTR>(owner));
}

void WinForm::SetBackColor(Color color) {
  m_backColor = color;
  m_backBrush.Reset(CreateSolidBrush(ToColorRef(color)));
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

void WinForm::SetColorKey(Color key) {
  SetWindowLongPtrA(m_hwnd, GWL_EXSTYLE, GetWindowLongPtrA(m_hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
  SetLayeredWindowAttributes(m_hwnd, ToColorRef(key), 0, LWA_COLORKEY);
}

void WinForm::RemoveCaptionAndFrame() {
  const LONG_PTR style = GetWindowLongPtrA(m_hwnd, GWL_STYLE);
  SetWindowLongPtrA(m_hwnd, GWL_STYLE, style & static_cast<LONG_PTR>(0xFF3BFFFF));
  SetWindowPos(m_hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void WinForm::SetIconFromFile(const std::string& path, int size, bool big) {
  const std::optional<std::string> ansi = Utf8ToAnsiExact(path);
  HICON icon =
      ansi ? static_cast<HICON>(LoadImageA(nullptr, ansi->c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE))
           : nullptr;
  if (!icon) {
    TheApp().LogEvent("Form.SetIcon: " + path + " does not load");
    return;
  }
  SendMessageA(m_hwnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  m_icons[big ? 1 : 0].Reset(icon);  // the one it replaces is no longer in use
}

void WinForm::Minimize() {
  ShowWindow(m_hwnd, SW_MINIMIZE);
}
void WinForm::Restore() {
  ShowWindow(m_hwnd, SW_RESTORE);
}
bool WinForm::IsMinimized() const {
  return IsIconic(m_hwnd) != FALSE;
}

void WinForm::BeginDragMove() {
  ReleaseCapture();
  SendMessageA(m_hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void WinForm::SetMoveFollower(WindowHandle follower) {
  if (m_hooked) UnhookLoginBg(m_hwnd);
  m_hooked = false;
  if (!follower || !m_hwnd) return;
  HookLoginBg(m_hwnd, reinterpret_cast<HWND>(follower));
  m_hooked = true;
}

void WinForm::AddPicture(int childId, Rect bounds, int bitmapId) {
  RegisterChildClass(kPictureClass, Picture::Proc);
  auto p = std::make_shared<Picture>();
  p->form = this;
  p->id = childId;
  p->bitmap.Reset(LoadBitmapA(TheApp().Instance(), MAKEINTRESOURCEA(bitmapId)));
  if (!p->bitmap) TheApp().LogEvent("Form.AddPicture: bitmap " + std::to_string(bitmapId) + " is missing");
  CreateWindowExA(0, kPictureClass, "", WS_CHILD | WS_VISIBLE, bounds.left, bounds.top, bounds.Width(),
                  bounds.Height(), m_hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(childId)),
                  TheApp().Instance(), p.get());
  m_pictures.push_back(std::move(p));
}

WindowHandle WinForm::AddHolder(int childId, Rect bounds) {
  RegisterChildClass(kHolderClass, HolderProc);
  HWND holder =
      CreateWindowExA(0, kHolderClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, bounds.left, bounds.top,
                      bounds.Width(), bounds.Height(), m_hwnd,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(childId)), TheApp().Instance(), nullptr);
  return reinterpret_cast<WindowHandle>(holder);
}

}  // namespace brek::win32
