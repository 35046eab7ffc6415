#pragma once
// What the tab strip needs of the window system. A backend implements it
// for its strip window (see tabstrip/utab.h for how a host embeds the
// strip).
#include <cstdint>

#include "platform/canvas.h"
#include "platform/screen.h"
#include "platform/types.h"

namespace brek {

// Window operations on hosted pages. The strip decides when; these carry
// the platform's mechanism out.
class PageWindows {
 public:
  virtual ~PageWindows() = default;
  // What the platform needs to give the page its look back when it is
  // released (the window's style bits on Windows), read before adoption.
  virtual std::uint32_t SavedStyle(WindowHandle page) = 0;
  // The container's client size.
  virtual Size ClientSize(WindowHandle container) = 0;
  // Makes page a child of container, without caption and sizing frame, at
  // (0, 0) with the size, hidden. Adopting it again only resizes and hides.
  virtual void Adopt(WindowHandle page, WindowHandle container, Size size) = 0;
  // Moves page to (0, 0) with the size, above its sibling pages, shown,
  // without activating it.
  virtual void ShowOnTop(WindowHandle page, Size size) = 0;
  // Makes page a top-level window again with its saved look.
  virtual void MakeTopLevel(WindowHandle page, std::uint32_t savedStyle) = 0;
  // The screen service of the platform.
  virtual const plat::Screen& Screen() const = 0;
  virtual Rect WindowRect(WindowHandle window) = 0;
  // Moves a top-level window to (x, y) (size unchanged) and shows it.
  virtual void MoveAndShow(WindowHandle window, Point topLeft) = 0;
  // Asks the window to repaint.
  virtual void Invalidate(WindowHandle window) = 0;
  virtual void Activate(WindowHandle window) = 0;
};

class TabHost : public PageWindows {
 public:
  // The strip's own window.
  virtual WindowHandle Handle() const = 0;
  // The form on which the strip sits; may throw when there is none.
  virtual WindowHandle ParentForm() const = 0;
  // The strip's inner width in pixels, as the platform gives it.
  virtual double ScaleWidth() const = 0;
  // Sets the strip's height in pixels.
  virtual void SetStripHeight(int height) = 0;
  // Shows the composite buffer in the window now: the host ends up calling
  // uTab::PaintWindow with the window's canvas.
  virtual void Present() = 0;
  // One mouse-leave notification for the strip window, when the mouse
  // leaves it next.
  virtual void TrackMouseLeave() = 0;
  // Start routing the strip window's messages to the strip, before the
  // window's own handling (paint, erase, mouse leave).
  virtual void WatchOwnWindow() = 0;
  // Start routing the container's size changes to the strip, after the
  // container's own handling. Each container stays watched.
  virtual void WatchContainer(WindowHandle container) = 0;
  // False inside a form designer.
  virtual bool RunMode() const = 0;
  virtual plat::Graphics& Graphics() = 0;
};

}  // namespace brek
