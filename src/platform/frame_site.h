#pragma once
// The port between the skinned title frame (controls/bform.h) and the native
// window a backend places it on: the site the backend's host implements for
// one frame, and the factory that places frames (Skin::titleFrames, controls/skin.h).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/canvas.h"
#include "platform/system_cursor.h"
#include "platform/types.h"

namespace brek {

class BForm;

// What the native host offers the title frame.
class BFormSite {
 public:
  virtual ~BFormSite() = default;
  virtual WindowHandle Handle() const = 0;
  virtual void SetCursor(SystemCursor cursor) = 0;
  // Releases the mouse and lets the system (or the window manager) move
  // `window` with the mouse until the left button is released; then calls
  // ended (on Windows before returning, on Linux when the drag is over).
  virtual void MoveWindowByDrag(WindowHandle window, std::function<void()> ended) = 0;
  virtual void SizeChanged(Size pixels) = 0;
  virtual void PositionChanged(Point pixels) = 0;
  virtual void SurfaceChanged() = 0;
  virtual void PropertyChanged(std::string_view name) = 0;
  virtual plat::Graphics& Graphics() = 0;
  // The caption, for assistive technologies (a host that tells none ignores it).
  virtual void CaptionChanged(const std::string&) {}
};

// Places title frames on native windows; each backend has one (Skin::titleFrames, controls/skin.h).
class BFormFactory {
 public:
  virtual ~BFormFactory() = default;
  virtual std::unique_ptr<BForm> CreateBForm(WindowHandle parent) = 0;
};

}  // namespace brek
