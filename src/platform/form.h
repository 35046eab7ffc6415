#pragma once
// Top-level windows of the portable forms. Each backend creates them; the
// portable form owns its window and reacts to its events.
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
  // A child picture was clicked with the left button (pressed and released on it).
  virtual void OnChildClick(int childId) { (void)childId; }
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

  // --- Owners, transparency, children and moving (backends without one of
  // these do nothing) ---

  // The owner keeps this window above it, takes its taskbar button and
  // minimises and restores it along with itself.
  virtual void SetOwner(WindowHandle owner) { (void)owner; }
  // Colour of the window's surface where no child covers it.
  virtual void SetBackColor(Color color) { (void)color; }
  // Every pixel of exactly this colour becomes invisible and lets presses
  // through to what lies below.
  virtual void SetColorKey(Color key) { (void)key; }
  // Takes the caption and the sizing frame off the window.
  virtual void RemoveCaptionAndFrame() {}
  // Loads the icon file at size x size pixels as the window's small (title
  // bar, 16) or big (task switcher, 32) icon; the icon lives as long as the window.
  virtual void SetIconFromFile(const std::string& path, int size, bool big) {
    (void)path;
    (void)size;
    (void)big;
  }
  virtual void Minimize() {}
  // A minimised window returns to its normal state.
  virtual void Restore() {}
  virtual bool IsMinimized() const { return false; }
  // Moves the window with the mouse from the press that is under way, as a
  // press on a caption would.
  virtual void BeginDragMove() {}
  // Whenever this window moves, the follower is moved so that its top-left
  // corner equals this window's; 0 stops it. Moves the follower once at once.
  virtual void SetMoveFollower(WindowHandle follower) { (void)follower; }

  // A child at bounds (client pixels) showing the "BITMAP" resource at its
  // top-left corner, unscaled, on the back colour. Clicks raise
  // OnChildClick(childId).
  virtual void AddPicture(int childId, Rect bounds, int bitmapId) {
    (void)childId;
    (void)bounds;
    (void)bitmapId;
  }
  // A plain child of the back colour that clips what is placed in it (the
  // parent of an embedded browser). Returns its native handle.
  virtual WindowHandle AddHolder(int childId, Rect bounds) {
    (void)childId;
    (void)bounds;
    return 0;
  }
};

class FormFactory {
 public:
  virtual ~FormFactory() = default;
  virtual std::unique_ptr<Form> CreateForm(const FormOptions& options, FormEvents* events) = 0;
};

}  // namespace brek::plat
