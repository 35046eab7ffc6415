#pragma once
// Window operations the main window and the exit dialog need beyond
// plat::Form: a persistent drawing surface, size notices, a rounded window
// shape, child panels and pictures, tool tips, a popup menu and a modal
// loop. Each backend has one; unit tests use a fake.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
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

// A native child window: a plain panel or a picture. Released with it.
class ChildWindow {
 public:
  virtual ~ChildWindow() = default;
  virtual WindowHandle Handle() const = 0;
  // Client pixels of the parent.
  virtual void Move(const Rect& r) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
  virtual Size ClientSize() const = 0;
};

class WindowExtras {
 public:
  virtual ~WindowExtras() = default;

  virtual std::unique_ptr<WindowSurface> PersistentSurface(WindowHandle window, Color backColor) = 0;
  // Calls onSize with the new client size (pixels) after every size change
  // of the window, until the returned object is released.
  virtual std::shared_ptr<void> WatchSize(WindowHandle window, std::function<void(Size)> onSize) = 0;
  virtual Size ClientSize(WindowHandle window) = 0;
  // The window becomes the rectangle (0, 0)-(right, bottom) in window pixels
  // with corners rounded by an ellipse of the given size. The window keeps
  // the shape; a new call replaces it.
  virtual void SetRoundRectRegion(WindowHandle window, int right, int bottom, int ellipseWidth,
                                  int ellipseHeight) = 0;

  // A plain child of the colour; mouse presses and moves on it are reported.
  virtual std::unique_ptr<ChildWindow> AddPanel(WindowHandle parent, const Rect& r, Color back,
                                                std::function<void()> onMouse) = 0;
  // A child showing the "BITMAP" resource at its own size from r's corner.
  virtual std::unique_ptr<ChildWindow> AddBitmap(WindowHandle parent, const Rect& r, int bitmapId,
                                                 std::function<void()> onMouse) = 0;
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

  // Lets the system move the window with the mouse from the press that is
  // under way (on the window or any of its children), as a press on a
  // caption would.
  virtual void BeginDragMove(WindowHandle window) = 0;

  // Runs the task from the message loop once the current event has
  // returned (so a handler can close what raised it).
  virtual void Post(std::function<void()> task) = 0;
};

}  // namespace brek::plat
