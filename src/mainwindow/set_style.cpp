/*
 * Gives a window without a system border its own sizing and maximising. A press near an edge
 * starts sizing, mouse moves change only an outline, and the release moves the window once to the
 * last outline drawn. Maximising swaps between the filled area and the rectangle remembered
 * beforehand, and sizing cannot start in that state. SetWindowStyle must come first: without a
 * frame the mouse handlers return at once.
 */
#include "mainwindow/set_style.h"

#include <cstdlib>

#include "base/required.h"

namespace brek {
namespace {

// Counts both sides of the edge, limits included: an edge at 100 takes 95 to 105.
bool Near(int a, int b) {
  return std::abs(a - b) <= kBorderZone;
}

// The single-side rules; the corners combine them.
void SizeTop(Rect& r, Point c) {
  // The limit is strict: with the bottom at 700, a cursor at 99 moves the top (601 high) and one
  // at 100 does not (600 high). A refused side keeps its last position instead of snapping to the
  // limit.
  if (r.bottom - c.y > kSmallestHeight) r.top = c.y;
}
void SizeRight(Rect& r, Point c) {
  if (c.x > r.left + kSmallestWidth) r.right = c.x;
}
void SizeBottom(Rect& r, Point c) {
  if (c.y > r.top + kSmallestHeight) r.bottom = c.y;
}
void SizeLeft(Rect& r, Point c) {
  if (r.right - c.x > kSmallestWidth) r.left = c.x;
}

}  // namespace

int FrameHitTest(const Rect& w, Point c) {
  const bool left = Near(c.x, w.left);
  const bool right = Near(c.x, w.right);
  const bool top = Near(c.y, w.top);
  const bool bottom = Near(c.y, w.bottom);
  // The stretch between the corner zones: for sides at 100 and 900 it is 106 to 894. It also rules
  // out a cursor level with an edge but far beyond the window's end.
  const bool inX = w.left + kBorderZone < c.x && c.x < w.right - kBorderZone;
  const bool inY = w.top + kBorderZone < c.y && c.y < w.bottom - kBorderZone;
  if (left && bottom) return kHitBottomLeft;
  if (left && top) return kHitTopLeft;
  if (right && bottom) return kHitBottomRight;
  if (right && top) return kHitTopRight;
  if (top && inX) return kHitTop;
  if (right && inY) return kHitRight;
  if (bottom && inX) return kHitBottom;
  if (left && inY) return kHitLeft;
  return kHitNone;
}

plat::Cursor CursorForHit(int hit) {
  switch (hit) {
    case kHitTop:
    case kHitBottom:
      return plat::Cursor::SizeNS;
    case kHitTopRight:
    case kHitBottomLeft:
      return plat::Cursor::SizeNESW;
    case kHitRight:
    case kHitLeft:
      return plat::Cursor::SizeWE;
    case kHitBottomRight:
    case kHitTopLeft:
      return plat::Cursor::SizeNWSE;
    default:
      return plat::Cursor::Arrow;
  }
}

// Works on a copy and leaves the opposite sides alone. At a corner the two sides are judged
// separately, so one can stop at its limit while the other still follows the cursor.
Rect SizeOutline(int hit, Rect r, Point c) {
  switch (hit) {
    case kHitTop:
      SizeTop(r, c);
      break;
    case kHitTopRight:
      SizeTop(r, c);
      SizeRight(r, c);
      break;
    case kHitRight:
      SizeRight(r, c);
      break;
    case kHitBottomRight:
      SizeRight(r, c);
      SizeBottom(r, c);
      break;
    case kHitBottom:
      SizeBottom(r, c);
      break;
    case kHitBottomLeft:
      SizeLeft(r, c);
      SizeBottom(r, c);
      break;
    case kHitLeft:
      SizeLeft(r, c);
      break;
    case kHitTopLeft:
      SizeTop(r, c);
      SizeLeft(r, c);
      break;
    default:
      break;
  }
  return r;
}

Rect MaximisedRect(const Rect& screen, const Rect& workArea) {
  // The work area is the screen less the taskbar wherever the taskbar is:
  // measuring only the space below it would cover a taskbar at the top or
  // at a side. A system that reports no work area leaves the whole screen.
  if (workArea.Width() <= 0 || workArea.Height() <= 0) return screen;
  return workArea;
}

cSetStyle::cSetStyle(plat::WindowFrameFactory& frames, plat::Screen& screen, cSetStyleEvents& events)
    : m_frames(frames), m_screen(screen), m_events(events) {}

// A window destroyed in the middle of sizing must not leave its outline on the screen.
cSetStyle::~cSetStyle() {
  if (m_frame && m_sizing) m_frame->HideOutline();
}

void cSetStyle::SetWindowStyle(WindowHandle window) {
  // Releases the old frame before the new one is made, so the two never exist together.
  m_frame.reset();
  m_frame = Required(m_frames.SetWindowStyle(window, this), "window frame");
}

Rect cSetStyle::FillRect() const {
  return MaximisedRect(m_screen.ScreenRect(), m_screen.WorkArea());
}

bool cSetStyle::CallWindowStateChange() {
  if (!m_frame) return m_maximised;
  if (m_maximised) {
    m_frame->MoveWindow(m_restore);
    m_maximised = false;
  } else {
    // Must be read before the move, or the way back would lead to the maximised rectangle.
    m_restore = m_frame->WindowRect();
    m_frame->MoveWindow(FillRect());
    m_maximised = true;
  }
  return m_maximised;
}

void cSetStyle::OnSettingChange() {
  m_events.SettingChange();
  // A maximised window is fitted to the work area again, while m_restore stays as it was. A
  // minimised one is left alone.
  if (m_frame && !m_frame->IsMinimized() && m_maximised) m_frame->MoveWindow(FillRect());
}

bool cSetStyle::OnSystemClose() {
  m_events.CloseClick();
  // CloseClick runs the window's close command, which asks the player; the
  // window's own close handling would ask a second time.
  return true;
}

void cSetStyle::OnMouseMove(bool leftButtonDown) {
  if (!m_frame) return;
  const Point cursor = m_screen.CursorPos();
  // The zone is frozen while sizing, so the same sides keep following after the cursor has left
  // the border.
  if (!m_sizing && !m_maximised) {
    m_hit = FrameHitTest(m_frame->WindowRect(), cursor);
    m_events.MouseSize(m_hit);
    m_frame->SetMousePointer(CursorForHit(m_hit));
  }
  if (m_sizing && leftButtonDown) {
    // Each step starts from the previous outline, so a refused move keeps the last accepted size.
    m_new = SizeOutline(m_hit, m_new, cursor);
    m_frame->ShowOutline(m_new);
    m_drawn = m_new;
  }
}

void cSetStyle::OnLeftButtonDown() {
  if (!m_frame) return;
  const Rect window = m_frame->WindowRect();
  // Tests the zone afresh at the press instead of relying on the one from the last mouse move.
  const int hit = FrameHitTest(window, m_screen.CursorPos());
  if (hit == kHitNone || m_sizing || m_maximised) return;
  m_hit = hit;
  m_sizing = true;
  m_drawn = m_new = window;
  m_frame->ShowOutline(m_drawn);
}

void cSetStyle::OnLeftButtonUp() {
  if (!m_frame || !m_sizing) return;
  m_sizing = false;
  m_frame->HideOutline();
  // After a press without a move, m_drawn is still the window's own rectangle, so its size does
  // not change.
  m_frame->MoveWindow(m_drawn);
}

}  // namespace brek
