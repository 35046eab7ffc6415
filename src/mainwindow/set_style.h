#pragma once
// The frame object of a borderless window: sizing from the edges with a
// rubber-band outline, sizing cursors, a maximised state of its own that
// fills the work area, re-fitting on a settings change, and a notice when
// the system asks the window to close.
#include <memory>

#include "platform/screen.h"
#include "platform/types.h"
#include "platform/window_frame.h"

namespace brek {

// Hit codes, clockwise from the top edge; -1 = not near the border.
enum HitCode : int {
  kHitNone = -1,
  kHitTop = 0,
  kHitTopRight = 1,
  kHitRight = 2,
  kHitBottomRight = 3,
  kHitBottom = 4,
  kHitBottomLeft = 5,
  kHitLeft = 6,
  kHitTopLeft = 7,
};

inline constexpr int kBorderZone = 5;  // pixels
inline constexpr int kSmallestWidth = 800;
inline constexpr int kSmallestHeight = 600;

// The zone of the window rectangle (screen pixels) that the cursor is in.
int FrameHitTest(const Rect& window, Point cursor);
plat::Cursor CursorForHit(int hit);
// The outline after the cursor moved while sizing by the given zone. A side
// follows the cursor only while the outline stays more than 800 pixels wide
// and more than 600 high; the top side is held to the same height limit.
Rect SizeOutline(int hit, Rect outline, Point cursor);
// The rectangle a maximised window fills: the work area (the screen less
// the taskbar, wherever the taskbar lies).
Rect MaximisedRect(const Rect& screen, const Rect& workArea);

class cSetStyleEvents {
 public:
  virtual ~cSetStyleEvents() = default;
  virtual void CloseClick() {}
  virtual void SettingChange() {}
  virtual void MouseSize(int theMouseStyle) { (void)theMouseStyle; }
};

class cSetStyle final : public plat::FrameEvents {
 public:
  cSetStyle(plat::WindowFrameFactory& frames, plat::Screen& screen, cSetStyleEvents& events);
  ~cSetStyle() override;  // unhooks the window
  cSetStyle(const cSetStyle&) = delete;
  cSetStyle& operator=(const cSetStyle&) = delete;

  // Removes caption and border and starts watching the window's messages.
  void SetWindowStyle(WindowHandle window);
  // Toggles between maximised and the remembered rectangle; returns true
  // when the window is now maximised.
  bool CallWindowStateChange();

  bool IsMaximised() const { return m_maximised; }
  // Whether the styled window is minimised (the one answer the main window
  // asks for).
  bool IsMinimized() const { return m_frame && m_frame->IsMinimized(); }
  bool IsSizing() const { return m_sizing; }
  int LastHit() const { return m_hit; }
  const Rect& RestoreRect() const { return m_restore; }

  // plat::FrameEvents
  void OnSettingChange() override;
  bool OnSystemClose() override;
  void OnMouseMove(bool leftButtonDown) override;
  void OnLeftButtonDown() override;
  void OnLeftButtonUp() override;

 private:
  Rect FillRect() const;

  plat::WindowFrameFactory& m_frames;
  plat::Screen& m_screen;
  cSetStyleEvents& m_events;
  std::unique_ptr<plat::WindowFrame> m_frame;
  bool m_sizing = false;
  bool m_maximised = false;
  Rect m_restore{};
  int m_hit = kHitNone;
  Rect m_drawn{};
  Rect m_new{};
};

}  // namespace brek
