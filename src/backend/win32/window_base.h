#pragma once
// WindowBase: the one window procedure of the backend. An object of a class
// derived from WindowBase<Derived> owns one window of the class
// Derived::kWindowClass, registered on first use:
//
//   class Panel final : public WindowBase<Panel> {
//    public:
//     static constexpr char kWindowClass[] = "BrekmoorPanel";
//     static void DescribeClass(WNDCLASSEXA& wc);  // optional: style, cursor, brush, icon
//     explicit Panel(HWND parent) { CreateOwnWindow(0, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent); }
//    private:
//     friend WindowBase;
//     LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);  // DefaultHandling for the rest
//   };
//
// The object pointer travels in CreateWindowEx's parameter and is kept in
// the window's GWLP_USERDATA from WM_NCCREATE on. The object hears every
// message up to WM_DESTROY; at WM_NCDESTROY the user data and the object's
// handle are cleared. An exception from HandleMessage is logged in one line
// and the message gets the default handling (a close request keeps the
// window, see IsCloseRequest). The object may destroy itself
// (or be destroyed) from inside one of its own messages.
#include "backend/win32/win.h"

#include "backend/win32/barrier.h"
#include "backend/win32/handles.h"

namespace brek::win32 {

template <typename Derived>
class WindowBase {
 public:
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  // The window, or nullptr before it is created and after it is gone.
  HWND Hwnd() const noexcept { return m_hwnd.Get(); }

 protected:
  WindowBase() = default;
  // A window still there goes with the object; the derived part, already
  // gone, hears nothing of it.
  ~WindowBase() {
    if (HWND hwnd = m_hwnd.Release()) {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      DestroyWindow(hwnd);
    }
  }

  // Creates the object's window (one per object). Returns it, or nullptr
  // when it could not be created.
  HWND CreateOwnWindow(DWORD exStyle, DWORD style, int x, int y, int cx, int cy, HWND parent,
                       HMENU menu = nullptr, const char* caption = "") {
    if (m_hwnd) return m_hwnd.Get();
    RegisterClassOnce();
    CreateWindowExA(exStyle, Derived::kWindowClass, caption, style, x, y, cx, cy, parent, menu,
                    GetModuleHandleA(nullptr), static_cast<Derived*>(this));
    return m_hwnd.Get();
  }

  // Destroys the window while the object still hears its WM_DESTROY.
  void DestroyOwnWindow() {
    if (HWND hwnd = m_hwnd.Get()) DestroyWindow(hwnd);
  }

  LRESULT DefaultHandling(UINT msg, WPARAM wParam, LPARAM lParam) const {
    return DefWindowProcA(m_hwnd.Get(), msg, wParam, lParam);
  }

 private:
  static void RegisterClassOnce() {
    static bool registered = false;
    if (registered) return;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExA(instance, Derived::kWindowClass, &wc)) {
      registered = true;
      return;
    }
    wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = Derived::kWindowClass;
    if constexpr (requires { Derived::DescribeClass(wc); }) Derived::DescribeClass(wc);
    registered = RegisterClassExA(&wc) != 0;
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    Derived* self = nullptr;
    if (msg == WM_NCCREATE) {
      self = static_cast<Derived*>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
      if (self) {
        static_cast<WindowBase*>(self)->m_hwnd.Reset(hwnd);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      }
    } else {
      self = reinterpret_cast<Derived*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      static_cast<WindowBase*>(self)->m_hwnd.Forget();  // the system frees the handle
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT result = 0;
    // The handler may destroy the object: nothing of it is touched after.
    if (Guarded(Derived::kWindowClass, [&] { result = self->HandleMessage(msg, wParam, lParam); }))
      return result;
    if (IsCloseRequest(msg, wParam)) return 0;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }

  UniqueHwnd m_hwnd;
};

}  // namespace brek::win32
