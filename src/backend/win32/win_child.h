#pragma once
// The one kind of child window of a form on Windows: a panel of one colour
// that clips what it holds, or a picture showing a bitmap at its top-left
// corner on that colour. Presses and moves of the mouse, and clicks (the
// left button pressed and released on it), are reported.
#include "backend/win32/win.h"

#include <memory>

#include "backend/win32/dpi.h"
#include "backend/win32/handles.h"
#include "backend/win32/picture_gdi.h"
#include "backend/win32/window_base.h"
#include "platform/form.h"

namespace brek::win32 {

class WinChild final : public plat::ChildWindow, public WindowBase<WinChild> {
 public:
  static constexpr char kWindowClass[] = "BrekmoorChild";
  static void DescribeClass(WNDCLASSEXA& wc) { wc.hCursor = LoadCursorA(nullptr, IDC_ARROW); }

  // picture: what the child shows, drawn from the artwork set of the
  // child's scale at every repaint; null for a panel.
  WinChild(HWND parent, const Rect& r, Color back, std::unique_ptr<GdiPicture> picture,
           plat::ChildEvents events);
  ~WinChild() override = default;
  WinChild(const WinChild&) = delete;
  WinChild& operator=(const WinChild&) = delete;
  WinChild(WinChild&&) = delete;
  WinChild& operator=(WinChild&&) = delete;

  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(Hwnd()); }
  void Move(const Rect& r) override;
  void SetVisible(bool visible) override;
  bool IsVisible() const override;
  Size ClientSize() const override;
  // The artwork set the picture is drawn from at the child's present scale.
  int PictureSet() const;

 private:
  friend WindowBase;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  Color m_back;
  LogicalBounds m_bounds;
  std::unique_ptr<GdiPicture> m_picture;
  plat::ChildEvents m_events;
  bool m_pressed = false;
};

}  // namespace brek::win32
