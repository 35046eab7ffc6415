#pragma once
// The Windows host of the skinned title frame: a child window that copies
// the frame's surface on WM_PAINT and forwards the mouse. Assistive
// technologies find a title bar named by the frame's caption (the window's
// text).
#include "backend/win32/win.h"

#include <functional>
#include <string>
#include <string_view>

#include "backend/win32/button_host.h"
#include "controls/bform.h"
#include "platform/frame_site.h"

namespace brek::win32 {

// Immovable: the window holds the site's address.
class WinFrameSite final : public BFormSite, public WindowBase<WinFrameSite>, private AccessibleParts {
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
  void CaptionChanged(const std::string& caption) override;

 private:
  friend WindowBase;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // AccessibleParts
  long Role() const override { return ROLE_SYSTEM_TITLEBAR; }
  std::wstring DefaultAction(long) const override { return {}; }

  WindowGraphics m_graphics;
  LogicalBounds m_bounds;
  BForm* m_frame = nullptr;
  AccessibleServer m_accessible{*this};
};

}  // namespace brek::win32
