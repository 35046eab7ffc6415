#pragma once
// Window operations the main window and the exit dialog need beyond
// plat::Form: a persistent drawing surface, size notices, a rounded window
// shape, tool tips, a popup menu, a modal loop and posted tasks. Each backend has one; unit tests use a fake.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/subscription.h"
#include "platform/canvas.h"
#include "platform/form.h"
#include "platform/types.h"

namespace brek::plat {

// The persistent image of a window's own surface (the part its children do
// not cover): what is drawn on it stays until drawn over, and the window
// shows it whenever it repaints.
class WindowSurface {
 public:
  virtual ~WindowSurface() = default;
  // A canvas of the window's current client size; the previous image is
  // kept where it still fits.
  virtual plat::Canvas& Surface() = 0;
  // Shows what was drawn.
  virtual void Present() = 0;
};

struct MenuItem {
  int id = 0;  // 0 for a separator
  std::string caption;
};

class WindowExtras {
 public:
  virtual ~WindowExtras() = default;

  virtual std::unique_ptr<WindowSurface> PersistentSurface(WindowHandle window, Color backColor) = 0;
  // Calls onSize with the new client size (pixels) after every size change
  // of the window, until the returned object is released.
  virtual Subscription WatchSize(WindowHandle window, std::function<void(Size)> onSize) = 0;
  virtual Size ClientSize(WindowHandle window) = 0;
  // The window becomes the rectangle (0, 0)-(right, bottom) in window pixels
  // with corners rounded by an ellipse of the given size. The window keeps
  // the shape; a new call replaces it.
  virtual void SetRoundRectRegion(WindowHandle window, int right, int bottom, int ellipseWidth,
                                  int ellipseHeight) = 0;

  // The tool tip the control shows when the pointer rests on it; "" none.
  virtual void SetToolTip(WindowHandle control, std::string_view text) = 0;

  // Shows the menu at the pointer and returns the chosen item's id, or 0.
  virtual int TrackPopupMenu(WindowHandle owner, const std::vector<MenuItem>& items) = 0;
  // The same at a point of the screen (pixels), bringing the owner forward
  // first so that a click elsewhere closes the menu.
  virtual int TrackPopupMenuAt(WindowHandle owner, const std::vector<MenuItem>& items, Point at) {
    (void)at;
    return TrackPopupMenu(owner, items);
  }

  // Runs the message loop until done() holds, with `disabled` taking no
  // input meanwhile (0 for none) and `dialog` above everything else.
  virtual void RunModal(WindowHandle dialog, WindowHandle disabled, const std::function<bool()>& done) = 0;

  // Runs the task from the message loop once the current event has
  // returned (so a handler can close what raised it).
  virtual void Post(std::function<void()> task) = 0;
};

}  // namespace brek::plat
