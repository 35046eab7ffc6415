#pragma once
// Top-level windows of the portable forms. Each backend creates them; the
// portable form owns its window and reacts to its events.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace brek::plat {

struct FormOptions {
  Size clientSize{};           // pixels
  bool frameless = true;       // no caption, no border
  bool taskbarButton = false;  // shown on the taskbar
  WindowHandle owner = 0;      // owning window, 0 for none
  // The window shows one layered picture (ShowLayeredPng) and nothing else:
  // no children, no owner, no events. A backend may make it without its
  // toolkit's widgets, so that it appears sooner.
  bool pictureOnly = false;
};

class FormEvents {
 public:
  virtual ~FormEvents() = default;
  // The player (or the system) asks the window to close. Set cancel to keep it.
  virtual void OnQueryClose(bool& cancel) { (void)cancel; }

  // Mouse button pressed on the window's own surface (not on a child);
  // button 1 is the left one. Position in client pixels.
  virtual void OnMouseDown(int button, Point where) {
    (void)button;
    (void)where;
  }
};

// A native child window of a form. Released with its owner object.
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

// What a child reports; either may be empty. A handler may release the
// child (and its form) that raised it.
struct ChildEvents {
  // A mouse button pressed or the mouse moved on the child.
  std::function<void()> mouse;
  // The left button pressed and released on the child.
  std::function<void()> click;
};

class Form {
 public:
  virtual ~Form() = default;  // destroys the native window
  virtual WindowHandle Handle() const = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  virtual void SetCaption(std::string_view text) = 0;
  // Outer rectangle on the screen, in pixels.
  virtual Rect Bounds() const = 0;
  virtual void Move(Point topLeft) = 0;
  // Places the window at the centre of the screen.
  virtual void CenterOnScreen() = 0;

  // The window becomes exactly the "PNG" resource's picture, with per-pixel
  // transparency; presses on fully transparent pixels reach what lies below.
  // The window owns the surface until ReleaseLayeredPng or its destruction.
  virtual void ShowLayeredPng(int pngId) = 0;
  virtual void ReleaseLayeredPng() = 0;

  // The owner keeps this window above it, takes its taskbar button and
  // minimises and restores it along with itself.
  virtual void SetOwner(WindowHandle owner) = 0;
  // Colour of the window's surface where no child covers it.
  virtual void SetBackColor(Color color) = 0;
  // Every pixel of exactly this colour becomes invisible and lets presses
  // through to what lies below.
  virtual void SetColorKey(Color key) = 0;
  // Takes the caption and the sizing frame off the window.
  virtual void RemoveCaptionAndFrame() = 0;
  // Loads the icon file at size x size pixels as the window's small (title
  // bar, 16) or big (task switcher, 32) icon; the icon lives as long as the window.
  virtual void SetIconFromFile(const std::string& path, int size, bool big) = 0;
  virtual void Minimize() = 0;
  // A minimised window returns to its normal state.
  virtual void Restore() = 0;
  // Moves the window with the mouse from the press that is under way (on
  // the window or any of its children), as a press on a caption would.
  virtual void BeginDragMove() = 0;
  // Whenever this window moves, the follower is moved so that its top-left
  // corner equals this window's; 0 stops it. Moves the follower once at once.
  virtual void SetMoveFollower(WindowHandle follower) = 0;

  // Native child windows at bounds (client pixels). Each is released with
  // the returned object, which goes before the form.
  //
  // A plain child of the colour that clips what is placed in it (the parent
  // of an embedded browser, a page container).
  virtual std::unique_ptr<ChildWindow> AddPanel(const Rect& bounds, Color back, ChildEvents events) = 0;
  // A child showing the "BITMAP" resource at its top-left corner, unscaled,
  // on the colour.
  virtual std::unique_ptr<ChildWindow> AddPicture(const Rect& bounds, int bitmapId, Color back,
                                                  ChildEvents events) = 0;
};

class FormFactory {
 public:
  virtual ~FormFactory() = default;
  virtual std::unique_ptr<Form> CreateForm(const FormOptions& options, FormEvents* events) = 0;
};

}  // namespace brek::plat
