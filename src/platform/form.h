#pragma once
// Top-level windows of the portable forms. Each backend creates them; the
// portable form owns its window and reacts to its events.
#include <memory>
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
};

class FormFactory {
 public:
  virtual ~FormFactory() = default;
  virtual std::unique_ptr<Form> CreateForm(const FormOptions& options, FormEvents* events) = 0;
};

}  // namespace brek::plat
