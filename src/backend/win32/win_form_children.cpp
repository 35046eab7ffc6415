// Owners, colour keys, icons, child pictures and holders, and moving of WinForm.
#include <string>
#include <utility>

#include "app/public_data.h"
#include "backend/win32/login_bg_hook.h"
#include "backend/win32/png_gdiplus.h"
#include "backend/win32/text.h"
#include "backend/win32/win_app.h"
#include "backend/win32/win_child.h"
#include "backend/win32/win_file_service.h"
#include "backend/win32/win_form.h"

namespace brek::win32 {
namespace {

// A COLORREF has red in its lowest byte: red 0x12, green 0x34, blue 0x56 gives 0x00563412.
COLORREF ToColorRef(Color c) {
  return RGB(RedOf(c), GreenOf(c), BlueOf(c));
}

}  // namespace

// True means the message is answered and result is set; false leaves result untouched, and
// HandleMessage carries on with the message.
bool WinForm::HandleChildrenMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND: {
      if (!m_backBrush) return false;
      RECT r{};
      GetClientRect(Hwnd(), &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, m_backBrush.Get());
      result = 1;
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (!m_events) return false;
      // The coordinates are signed 16-bit halves of lParam, hence the casts to short: 0xFFFB must
      // become -5, not 65531.
      m_events->OnMouseDown(msg == WM_LBUTTONDOWN   ? 1
                            : msg == WM_MBUTTONDOWN ? 2
                                                    : 3,
                            ScaleOf(Hwnd()).ToLogical(Point{static_cast<short>(LOWORD(lParam)),
                                                            static_cast<short>(HIWORD(lParam))}));
      result = 0;
      return true;
    default:
      return false;
  }
}

void WinForm::SetOwner(WindowHandle owner) {
  // For a top-level window this index sets the owner, not a parent; 0 leaves it without one.
  SetWindowLongPtrA(Hwnd(), GWLP_HWNDPARENT, static_cast<LONG_PTR>(owner));
}

void WinForm::SetBackColor(Color color) {
  m_backColor = color;
  m_backBrush.Reset(CreateSolidBrush(ToColorRef(color)));
  InvalidateRect(Hwnd(), nullptr, TRUE);
}

void WinForm::SetColorKey(Color key) {
  // The layered style has to be set first, or SetLayeredWindowAttributes fails. Pixels of the key
  // colour are then not drawn and let mouse clicks through; the alpha of 0 is ignored, as
  // LWA_COLORKEY alone is given.
  SetWindowLongPtrA(Hwnd(), GWL_EXSTYLE, GetWindowLongPtrA(Hwnd(), GWL_EXSTYLE) | WS_EX_LAYERED);
  SetLayeredWindowAttributes(Hwnd(), ToColorRef(key), 0, LWA_COLORKEY);
}

void WinForm::RemoveCaptionAndFrame() {
  const LONG_PTR style = GetWindowLongPtrA(Hwnd(), GWL_STYLE);
  // The mask clears the bits 0x00C40000, which are WS_CAPTION and WS_THICKFRAME, and keeps the
  // other style bits.
  SetWindowLongPtrA(Hwnd(), GWL_STYLE, style & static_cast<LONG_PTR>(0xFF3BFFFF));
  // Windows caches the frame's measurements; SWP_FRAMECHANGED makes it work them out again for the
  // new style.
  SetWindowPos(Hwnd(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void WinForm::SetIconFromFile(const std::string& path, int size, bool big) {
  // Only a plain file is loaded: a folder or a reparse point at the name is
  // a missing icon.
  const std::optional<std::string> ansi =
      WinFileService().Exists(path) ? Utf8ToAnsiExact(path) : std::nullopt;
  HICON icon =
      ansi ? static_cast<HICON>(LoadImageA(nullptr, ansi->c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE))
           : nullptr;
  if (!icon) {
    TheApp().LogEvent("Form.SetIcon: " + path + " does not load");
    return;
  }
  // The window must take the new icon before the Reset below frees the old one, which it uses
  // until then.
  SendMessageA(Hwnd(), WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  m_icons[big ? 1 : 0].Reset(icon);  // the one it replaces is no longer in use
}

void WinForm::Minimize() {
  ShowWindow(Hwnd(), SW_MINIMIZE);
}
void WinForm::Restore() {
  ShowWindow(Hwnd(), SW_RESTORE);
}

// Hands the drag to the system by feigning a press on the caption, which works for a window
// without one too. The capture is released first so that the system's move loop can take the
// mouse. SendMessageA returns only when that loop ends, so code after this call runs once the drag
// is over.
void WinForm::BeginDragMove() {
  ReleaseCapture();
  SendMessageA(Hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void WinForm::SetMoveFollower(WindowHandle follower) {
  if (m_hooked) UnhookLoginBg(Hwnd());
  m_hooked = false;
  // A follower of 0 just removes the present hook.
  if (!follower || !Hwnd()) return;
  HookLoginBg(Hwnd(), reinterpret_cast<HWND>(follower));
  m_hooked = true;
}

std::unique_ptr<plat::ChildWindow> WinForm::AddPanel(const Rect& bounds, Color back,
                                                     plat::ChildEvents events) {
  return std::make_unique<WinChild>(Hwnd(), bounds, back, nullptr, std::move(events));
}

std::unique_ptr<plat::ChildWindow> WinForm::AddPicture(const Rect& bounds, int bitmapId, Color back,
                                                       plat::ChildEvents events) {
  auto picture = GdiPicture::Load(TheApp().Instance(), "BITMAP", bitmapId);
  // A missing bitmap is logged but still yields a child: with a null picture it shows its back
  // colour alone, and the caller need not expect a null result.
  if (!picture) LogMissingPicture(TheApp(), "Form.AddPicture", "BITMAP", bitmapId);
  return std::make_unique<WinChild>(Hwnd(), bounds, back, std::move(picture), std::move(events));
}

}  // namespace brek::win32
