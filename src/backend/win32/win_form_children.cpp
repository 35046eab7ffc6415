// Owners, colour keys, icons, child pictures and holders, and moving of WinForm.
#include <string>

#include "backend/win32/login_bg_hook.h"
#include "backend/win32/text.h"
#include "backend/win32/win_app.h"
#include "backend/win32/win_form.h"

namespace brek::win32 {
namespace {

COLORREF ToColorRef(Color c) {
  return RGB(RedOf(c), GreenOf(c), BlueOf(c));
}

}  // namespace

struct WinForm::Picture final : WindowBase<Picture> {
  static constexpr char kWindowClass[] = "BrekmoorPicture";

  WinForm* form = nullptr;
  int id = 0;
  UniqueBitmap bitmap;
  bool pressed = false;

  void Create(Rect bounds) {
    CreateOwnWindow(0, WS_CHILD | WS_VISIBLE, bounds.left, bounds.top, bounds.Width(), bounds.Height(),
                    form->Window(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
  }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void Paint();
};

// The holder paints its parent's back colour and clips what it holds.
struct WinForm::Holder final : WindowBase<Holder> {
  static constexpr char kWindowClass[] = "BrekmoorHolder";

  HWND Create(HWND parent, int childId, Rect bounds) {
    return CreateOwnWindow(0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, bounds.left, bounds.top,
                           bounds.Width(), bounds.Height(), parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(childId)));
  }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The parent form answers with its own back colour.
    if (msg == WM_ERASEBKGND) return SendMessageA(GetParent(Window()), WM_ERASEBKGND, wParam, 0);
    return DefaultHandling(msg, wParam, lParam);
  }
};

LRESULT WinForm::Picture::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = Window();
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_LBUTTONDOWN:
      pressed = true;
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      // A click is a press and a release of the left button on the picture.
      const bool wasPressed = pressed;
      pressed = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      RECT r{};
      GetClientRect(hwnd, &r);
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      // The handler may destroy the form and this picture with it: last.
      if (wasPressed && PtInRect(&r, at) && form->m_events) form->m_events->OnChildClick(id);
      return 0;
    }
    case WM_CAPTURECHANGED:
      pressed = false;
      return 0;
    default:
      return DefaultHandling(msg, wParam, lParam);
  }
}

void WinForm::Picture::Paint() {
  const HWND hwnd = Window();
  PaintScope paint(hwnd);
  if (!paint.Dc()) return;
  RECT r{};
  GetClientRect(hwnd, &r);
  UniqueBrush back(CreateSolidBrush(ToColorRef(form->m_backColor.value_or(Rgb(255, 255, 255)))));
  FillRect(paint.Dc(), &r, back.Get());
  if (bitmap) {
    BITMAP info{};
    GetObjectA(bitmap.Get(), sizeof(info), &info);
    UniqueDc mem(CreateCompatibleDC(paint.Dc()));
    SelectObjectScope select(mem.Get(), bitmap.Get());
    BitBlt(paint.Dc(), 0, 0, info.bmWidth, info.bmHeight, mem.Get(), 0, 0, SRCCOPY);
  }
}

bool WinForm::HandleChildrenMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND: {
      if (!m_backBrush) return false;
      RECT r{};
      GetClientRect(Window(), &r);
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
  SetWindowLongPtrA(Window(), GWLP_HWNDPARENT, static_cast<LONG_PTR>(owner));
}

void WinForm::SetBackColor(Color color) {
  m_backColor = color;
  m_backBrush.Reset(CreateSolidBrush(ToColorRef(color)));
  InvalidateRect(Window(), nullptr, TRUE);
}

void WinForm::SetColorKey(Color key) {
  SetWindowLongPtrA(Window(), GWL_EXSTYLE, GetWindowLongPtrA(Window(), GWL_EXSTYLE) | WS_EX_LAYERED);
  SetLayeredWindowAttributes(Window(), ToColorRef(key), 0, LWA_COLORKEY);
}

void WinForm::RemoveCaptionAndFrame() {
  const LONG_PTR style = GetWindowLongPtrA(Window(), GWL_STYLE);
  SetWindowLongPtrA(Window(), GWL_STYLE, style & static_cast<LONG_PTR>(0xFF3BFFFF));
  SetWindowPos(Window(), nullptr, 0, 0, 0, 0,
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
  SendMessageA(Window(), WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  m_icons[big ? 1 : 0].Reset(icon);  // the one it replaces is no longer in use
}

void WinForm::Minimize() {
  ShowWindow(Window(), SW_MINIMIZE);
}
void WinForm::Restore() {
  ShowWindow(Window(), SW_RESTORE);
}
bool WinForm::IsMinimized() const {
  return IsIconic(Window()) != FALSE;
}

void WinForm::BeginDragMove() {
  ReleaseCapture();
  SendMessageA(Window(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void WinForm::SetMoveFollower(WindowHandle follower) {
  if (m_hooked) UnhookLoginBg(Window());
  m_hooked = false;
  if (!follower || !Window()) return;
  HookLoginBg(Window(), reinterpret_cast<HWND>(follower));
  m_hooked = true;
}

void WinForm::AddPicture(int childId, Rect bounds, int bitmapId) {
  auto p = std::make_shared<Picture>();
  p->form = this;
  p->id = childId;
  p->bitmap.Reset(LoadBitmapA(TheApp().Instance(), MAKEINTRESOURCEA(bitmapId)));
  if (!p->bitmap) TheApp().LogEvent("Form.AddPicture: bitmap " + std::to_string(bitmapId) + " is missing");
  p->Create(bounds);
  m_pictures.push_back(std::move(p));
}

WindowHandle WinForm::AddHolder(int childId, Rect bounds) {
  auto holder = std::make_shared<Holder>();
  const HWND hwnd = holder->Create(Window(), childId, bounds);
  m_holders.push_back(std::move(holder));
  return reinterpret_cast<WindowHandle>(hwnd);
}

}  // namespace brek::win32
