#pragma once
// The frame of a top-level window without caption and border: the backend
// takes the caption and border away, reports the window's messages that the
// frame rules need (before the window's own handling), and offers the
// window operations those rules use.
#include <memory>

#include "platform/screen.h"
#include "platform/types.h"

namespace brek::plat {

class FrameEvents {
 public:
  virtual ~FrameEvents() = default;
  // The system's settings changed (work area, taskbar, display).
  virtual void OnSettingChange() = 0;
  // The system close command (Alt+F4, the window menu's or taskbar's close).
  // Returning true keeps it from the window's own close handling.
  virtual bool OnSystemClose() = 0;
  // Pointer moves and left-button presses on the window's own surface (not
  // on its child controls).
  virtual void OnMouseMove(bool leftButtonDown) = 0;
  virtual void OnLeftButtonDown() = 0;
  virtual void OnLeftButtonUp() = 0;
};

class WindowFrame {
 public:
  // Stops the reports; the window keeps its frameless style.
  virtual ~WindowFrame() = default;
  // Outer rectangle in screen pixels.
  virtual Rect WindowRect() const = 0;
  // Moves and sizes the window (screen pixels) and repaints it.
  virtual void MoveWindow(const Rect& r) = 0;
  virtual bool IsMinimized() const = 0;
  // The pointer shape over the window's own surface until changed again.
  virtual void SetMousePointer(Cursor c) = 0;
  // The rubber-band outline drawn over everything on the screen while the
  // window is sized: the first call draws it, later calls move it, Hide
  // erases it and releases what drawing it needed.
  virtual void ShowOutline(const Rect& r) = 0;
  virtual void HideOutline() = 0;
};

class WindowFrameFactory {
 public:
  virtual ~WindowFrameFactory() = default;
  // Gives the window the frameless style that keeps the system menu, the
  // minimise box and the taskbar button, then reports its messages to
  // events until the returned object is released.
  virtual std::unique_ptr<WindowFrame> SetWindowStyle(WindowHandle window, FrameEvents* events) = 0;
};

}  // namespace brek::plat
