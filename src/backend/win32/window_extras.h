#pragma once
// The Windows side of the main window's and dialogs' window operations: the
// persistent surface painted on WM_PAINT, size notices on WM_SIZE (both
// through CSubclass), the rounded window region, tool tips, the popup menu,
// the modal loop and posted tasks.
#include "backend/win32/win.h"

#include <memory>

#include "backend/win32/handles.h"
#include "base/subscription.h"
#include "platform/canvas.h"
#include "platform/window_extras.h"

namespace brek::win32 {

class PostWindow;

class WinWindowExtras final : public plat::WindowExtras {
 public:
  explicit WinWindowExtras(plat::Graphics& graphics);
  ~WinWindowExtras() override;
  WinWindowExtras(const WinWindowExtras&) = delete;
  WinWindowExtras& operator=(const WinWindowExtras&) = delete;

  std::unique_ptr<plat::WindowSurface> PersistentSurface(WindowHandle window, Color backColor) override;
  Subscription WatchSize(WindowHandle window, std::function<void(Size)> onSize) override;
  Size ClientSize(WindowHandle window) override;
  void SetRoundRectRegion(WindowHandle window, int right, int bottom, int ellipseWidth,
                          int ellipseHeight) override;
  void SetToolTip(WindowHandle control, std::string_view text) override;
  int TrackPopupMenu(WindowHandle owner, const std::vector<plat::MenuItem>& items) override;
  int TrackPopupMenuAt(WindowHandle owner, const std::vector<plat::MenuItem>& items, Point at) override;
  void RunModal(WindowHandle dialog, WindowHandle disabled, const std::function<bool()>& done) override;
  void Post(std::function<void()> task) override;

 private:
  plat::Graphics& m_graphics;
  std::unique_ptr<PostWindow> m_postWindow;
  UniqueHwnd m_toolTip;
};

}  // namespace brek::win32
