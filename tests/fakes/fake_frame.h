/*
 * Plays the screen and a window's frame from plain fields that a test sets and reads. The frame
 * factory owns a rectangle that its frames read and write through a pointer, so a move made by the
 * program shows in the factory at once. The factory must therefore exist for as long as a frame is
 * used.
 */
#pragma once
// A scripted screen and window frame for the frame object and the windows
// that use it.
#include <memory>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/window_frame.h"

namespace brek::test {

class FakeScreen : public plat::Screen {
 public:
  Rect screen{0, 0, 1280, 1024};
  Rect workArea{0, 0, 1280, 984};  // a 40-pixel taskbar at the bottom
  // 1440 twips to the inch at 96 pixels to the inch make 15.
  double tppX = 15;
  double tppY = 15;
  Point cursor{};
  int arrowCalls = 0;

  Rect ScreenRect() const override { return screen; }
  Rect WorkArea() const override { return workArea; }
  double TwipsPerPixelX() const override { return tppX; }
  double TwipsPerPixelY() const override { return tppY; }
  Point CursorPos() const override { return cursor; }
  void SetArrowCursor() override { ++arrowCalls; }
};

class FakeWindowFrame : public plat::WindowFrame {
 public:
  explicit FakeWindowFrame(Rect* window) : m_window(window) {}
  ~FakeWindowFrame() override {
    if (released) *released = true;
  }

  bool minimized = false;
  plat::Cursor pointer = plat::Cursor::Arrow;
  bool outlineShown = false;
  std::vector<Rect> outlines;  // every outline drawn, in order
  std::vector<Rect> moves;
  // Borrowed; when set, it becomes true as the frame is destroyed, so a test can still read it
  // afterwards.
  bool* released = nullptr;

  Rect WindowRect() const override { return *m_window; }
  void MoveWindow(const Rect& r) override {
    *m_window = r;
    moves.push_back(r);
  }
  bool IsMinimized() const override { return minimized; }
  void SetMousePointer(plat::Cursor c) override { pointer = c; }
  void ShowOutline(const Rect& r) override {
    outlineShown = true;
    outlines.push_back(r);
  }
  // The rectangles already drawn stay in outlines.
  void HideOutline() override { outlineShown = false; }

 private:
  Rect* m_window;
};

class FakeWindowFrameFactory : public plat::WindowFrameFactory {
 public:
  Rect window{100, 80, 1136, 719};  // the fake window's rectangle, shared with its frame
  // Not reset when the frame is destroyed, so it may be used only while the window holds its
  // frame.
  FakeWindowFrame* last = nullptr;  // not owned
  WindowHandle styled = 0;
  plat::FrameEvents* events = nullptr;

  std::unique_ptr<plat::WindowFrame> SetWindowStyle(WindowHandle w, plat::FrameEvents* e) override {
    styled = w;
    events = e;
    auto frame = std::make_unique<FakeWindowFrame>(&window);
    last = frame.get();
    return frame;
  }
};

}  // namespace brek::test
