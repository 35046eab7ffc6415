#pragma once
// The port between the skinned button (controls/ibutton.h) and the native
// window a backend places it on: the site the backend's host implements for
// one button, and the factory that places buttons (Skin::buttons, controls/skin.h).
#include <memory>
#include <string>
#include <string_view>

#include "platform/canvas.h"
#include "platform/screen.h"
#include "platform/system_cursor.h"
#include "platform/types.h"

namespace brek {

class iButton;

// What the native host offers the button.
class iButtonSite {
 public:
  virtual ~iButtonSite() = default;
  // The control's own native window (`hWnd`).
  virtual WindowHandle Handle() const = 0;
  // Whether the window under the cursor is the control's own window.
  virtual bool IsMouseOver() const = 0;
  virtual void SetCursor(SystemCursor cursor) = 0;
  // Starts or stops the 50 ms hover ticks (each calls iButton::OnHoverTimer).
  virtual void EnableHoverTimer(bool enabled) = 0;
  // The native window takes this size in pixels (the button keeps the twips).
  virtual void SizeChanged(Size pixels) = 0;
  virtual void PositionChanged(Point pixels) = 0;
  virtual void EnabledChanged(bool enabled) = 0;
  // The surface changed: show it.
  virtual void SurfaceChanged() = 0;
  // Lets the form's designer know that a persisted property changed.
  virtual void PropertyChanged(std::string_view name) = 0;
  // Buffers for the surface and the state pictures.
  virtual plat::Graphics& Graphics() = 0;
  // The platform's screen service (its twips per pixel draw the focus
  // rectangle).
  virtual const plat::Screen& Screen() const = 0;
  // Transparent back style: the control shows only the picture's pixels that
  // are not of the key colour; none shows the whole control again.
  virtual void SetMaskPicture(const plat::Surface* picture) = 0;
  // A system colour (index 0-30) in 0x00BBGGRR form.
  virtual Color SystemColor(int index) const;
  // What assistive technologies call the button from now on (a host that
  // tells none ignores it).
  virtual void AccessibleNameChanged(const std::string&) {}
};

// Places buttons on native windows; each backend has one (Skin::buttons, controls/skin.h).
class iButtonFactory {
 public:
  virtual ~iButtonFactory() = default;
  // A new, visible button on the parent window (a form's handle), at 0, 0
  // with no size until the form moves it.
  virtual std::unique_ptr<iButton> CreateiButton(WindowHandle parent) = 0;
};

}  // namespace brek
