#pragma once
// The Windows host of the skinned title frame: a child window that copies
// the frame's surface on WM_PAINT and forwards the mouse.
#include "backend/win32/win.h"

#include <functional>
#include <string_view>

#include "backend/win32/button_host.h"
#include "controls/bform.h"
#include "platform/frame_site.h"

namespace brek::win32 {

// Immovable: the window holds the site's address.
class WinFrameSite final : public BFormSite, public WindowBase<WinFrameSite> {
 public:
  static constexpr char kWindowClass[] = "BrekmoorSkinFrame";
  static void DescribeClass(WNDCLASSEXA& wc);

  WinFrameSite(HWND parent, plat::Graphics& graphics);
  ~WinFrameSite() override;
  WinFrameSite(const WinFrameSite&) = delete;
  WinFrameSite& operator=(const WinFrameSite&) = delete;
  void Attach(BForm* frame) { m_frame = frame; }

  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(Hwnd()); }
  void SetCursor(SystemCursor cursor) override { SetSystemCursor(cursor); }
  void MoveWindowByDrag(WindowHandle window, std::function<void()> ended) override;
  void SizeChanged(Size pixels) override;
  void PositionChanged(Point pixels) override;
  void SurfaceChanged() override { InvalidateRect(Hwnd(), nullptr, FALSE); }
  void PropertyChanged(std::string_view) override {}
  plat::Graphics& Graphics() override { return m_graphics; }

 private:
  friend WindowBase;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  WindowGraphics m_graphics;
  LogicalBounds m_bounds;
  BForm* m_frame = nullptr;
};

}  // namespace brek::win32
