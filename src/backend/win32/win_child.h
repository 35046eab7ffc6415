#pragma once
// The one kind of child window of a form on Windows: a panel of one colour
// that clips what it holds, or a picture showing a bitmap at its top-left
// corner on that colour. Presses and moves of the mouse, and clicks (the
// left button pressed and released on it), are reported.
#include "backend/win32/win.h"

#include "backend/win32/dpi.h"
#include "backend/win32/handles.h"
#include "backend/win32/window_base.h"
#include "platform/form.h"

namespace brek::win32 {

class WinChild final : public plat::ChildWindow, public WindowBase<WinChild> {
 public:
  static constexpr char kWindowClass[] = "BrekmoorChild";
  static void DescribeClass(WNDCLASSEXA& wc) { wc.hCursor = LoadCursorA(nullptr, IDC_ARROW); }

  // bitmap: the picture, owned from here on; null for a panel. setPercent:
  // the artwork set it comes from (its pixels are that many hundredths of a
  // logical pixel).
  WinChild(HWND parent, const Rect& r, Color back, HBITMAP bitmap, plat::ChildEvents events,
           int setPercent = scale::kSet100);
  ~WinChild() override = default;
  WinChild(const WinChild&) = delete;
  WinChild& operator=(const WinChild&) = delete;
  WinChild(WinChild&&) = delete;
  WinChild& operator=(WinChild&&) = delete;

  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(Window()); }
  void Move(const Rect& r) override;
  void SetVisible(bool visible) override;
  bool IsVisible() const override;
  Size ClientSize() const override;
  int PictureSet() const { return m_setPercent; }

 private:
  friend WindowBase;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  Color m_back;
  LogicalBounds m_bounds;
  UniqueBitmap m_bitmap;
  int m_setPercent;
  plat::ChildEvents m_events;
  bool m_pressed = false;
};

}  // namespace brek::win32
