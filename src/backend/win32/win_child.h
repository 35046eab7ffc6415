#pragma once
// The one kind of child window of a form on Windows: a panel of one colour
// that clips what it holds, or a picture showing a bitmap at its top-left
// corner on that colour. Presses and moves of the mouse, and clicks (the
// left button pressed and released on it), are reported.
#include "backend/win32/win.h"

#include "backend/win32/handles.h"
#include "platform/form.h"

namespace brek::win32 {

class WinChild final : public plat::ChildWindow {
 public:
  // bitmap: the picture, owned from here on; null for a panel.
  WinChild(HWND parent, const Rect& r, Color back, HBITMAP bitmap, plat::ChildEvents events);
  ~WinChild() override;
  WinChild(const WinChild&) = delete;
  WinChild& operator=(const WinChild&) = delete;

  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(m_hwnd.Get()); }
  void Move(const Rect& r) override;
  void SetVisible(bool visible) override;
  bool IsVisible() const override;
  Size ClientSize() const override;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

  Color m_back;
  UniqueBitmap m_bitmap;
  plat::ChildEvents m_events;
  bool m_pressed = false;
  UniqueHwnd m_hwnd;  // last: destroyed first
};

}  // namespace brek::win32
