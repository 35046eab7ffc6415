#pragma once
// The Linux side of the main window's and dialogs' window operations: the
// persistent surface painted beneath the children, size notices, the rounded
// shape (outline and input area), tool tips, the popup menu, the modal loop
// and posted tasks.
#include <gtk/gtk.h>

#include "base/subscription.h"
#include "platform/canvas.h"
#include "platform/window_extras.h"

namespace brek::gtk {

class GtkWindowExtras final : public plat::WindowExtras {
 public:
  explicit GtkWindowExtras(plat::Graphics& graphics) : m_graphics(graphics) {}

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
  int RunMenu(WindowHandle owner, const std::vector<plat::MenuItem>& items, const Point* at);
  plat::Graphics& m_graphics;
};

// The rounded rectangle (0, 0)-(right, bottom), exclusive, with corners cut
// along an ellipse of the given size, as a region of pixel rows.
cairo_region_t* RoundRectRegion(int right, int bottom, int ellipseWidth, int ellipseHeight);

}  // namespace brek::gtk
