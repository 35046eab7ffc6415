/*
 * Checks how a borderless window is sized, maximised and closed by its own code. The first tests
 * call the free functions with plain rectangles: a point gives a zone number, a zone gives an
 * arrow, and a zone with a cursor position gives a new outline. The fixture then drives a
 * cSetStyle through the same steps by mouse calls, over a fake screen, a fake window frame and a
 * recording event sink. A drag needs its calls in order: a press in a zone starts it, moves with
 * the button down change only the outline, and the release moves the window.
 */
#include "mainwindow/set_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_frame.h"

namespace brek {
namespace {

using plat::Cursor;

// Window (100,100)-(1100,800):
//
//   7 ......0...... 1      each zone reaches 5 pixels to either side
//   .               .      of the edge; the corners are the squares
//   6      -1       2      where two edges' zones meet
//   .               .
//   5 ......4...... 3
TEST(FrameHitTest, ZonesReachFivePixelsToEitherSideOfEachEdge) {
  const Rect w{100, 100, 1100, 800};
  // The rows come in pairs around each limit: with the left edge at 100, x = 95 and x = 105 are
  // still in the zone, while 94 and 106 are out, so both ends of the range count.
  struct Case {
    Point p;
    int hit;
  } cases[] = {
      {{100, 450}, kHitLeft},
      {{95, 450}, kHitLeft},
      {{105, 450}, kHitLeft},
      {{94, 450}, kHitNone},
      {{106, 450}, kHitNone},
      {{1100, 450}, kHitRight},
      {{1105, 450}, kHitRight},
      {{1094, 450}, kHitNone},
      {{600, 100}, kHitTop},
      {{600, 96}, kHitTop},
      {{600, 800}, kHitBottom},
      {{600, 806}, kHitNone},
      {{100, 800}, kHitBottomLeft},
      {{104, 796}, kHitBottomLeft},
      {{100, 100}, kHitTopLeft},
      {{1100, 800}, kHitBottomRight},
      {{1097, 803}, kHitBottomRight},
      {{1100, 100}, kHitTopRight},
      // Five pixels from a corner along an edge still belongs to the corner.
      {{100, 105}, kHitTopLeft},
      {{100, 106}, kHitLeft},
      {{105, 800}, kHitBottomLeft},
      {{106, 800}, kHitBottom},
      {{600, 450}, kHitNone},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameHitTest(w, c.p), c.hit) << "at " << c.p.x << "," << c.p.y;
}

TEST(FrameHitTest, EachZoneHasItsSizingArrow) {
  // Indexed by zone number, which starts at the top edge and runs clockwise. Opposite zones share
  // an arrow, so entry n equals entry n + 4: top-right (1) and bottom-left (5) both give SizeNESW.
  const Cursor expected[] = {Cursor::SizeNS, Cursor::SizeNESW, Cursor::SizeWE, Cursor::SizeNWSE,
                             Cursor::SizeNS, Cursor::SizeNESW, Cursor::SizeWE, Cursor::SizeNWSE};
  for (int hit = 0; hit < 8; ++hit) EXPECT_EQ(CursorForHit(hit), expected[hit]) << hit;
  EXPECT_EQ(CursorForHit(kHitNone), Cursor::Arrow);
}

// Outline (100,100)-(1100,800), 1000 x 700: a side follows the cursor only
// while the outline stays more than 800 wide and more than 600 high.
TEST(SizeOutline, SidesFollowTheCursorWithinTheSmallestSize) {
  const Rect r{100, 100, 1100, 800};
  // A refused side keeps its old place and is not clamped to the limit. Width and height are
  // judged separately: for the bottom-right corner at (500,900) the width would be 400 and is
  // refused, but the height of 800 is taken, giving {100,100,1100,900}.
  struct Case {
    int hit;
    Point p;
    Rect expected;
  } cases[] = {
      {kHitRight, {950, 0}, {100, 100, 950, 800}},
      {kHitRight, {900, 0}, r},  // exactly 800 wide is refused
      {kHitRight, {1300, 0}, {100, 100, 1300, 800}},
      {kHitLeft, {250, 0}, {250, 100, 1100, 800}},
      {kHitLeft, {300, 0}, r},
      {kHitBottom, {0, 750}, {100, 100, 1100, 750}},
      {kHitBottom, {0, 700}, r},  // exactly 600 high is refused
      {kHitTop, {0, 150}, {100, 150, 1100, 800}},
      {kHitTop, {0, 200}, r},
      {kHitTop, {0, 900}, r},  // the top never passes the bottom
      {kHitBottomRight, {1300, 900}, {100, 100, 1300, 900}},
      {kHitBottomRight, {500, 900}, {100, 100, 1100, 900}},
      {kHitBottomRight, {500, 300}, r},
      {kHitBottomLeft, {50, 900}, {50, 100, 1100, 900}},
      {kHitBottomLeft, {400, 650}, r},
      {kHitTopLeft, {50, 50}, {50, 50, 1100, 800}},
      {kHitTopLeft, {400, 300}, r},
      {kHitTopRight, {1200, 50}, {100, 50, 1200, 800}},
      {kHitTopRight, {800, 300}, r},
      {kHitNone, {0, 0}, r},
  };
  for (const Case& c : cases) {
    const Rect got = SizeOutline(c.hit, r, c.p);
    EXPECT_EQ(got, c.expected) << "hit " << c.hit << " at " << c.p.x << "," << c.p.y << " gave " << got.left
                               << "," << got.top << "," << got.right << "," << got.bottom;
  }
}

TEST(MaximisedRect, FillsTheWorkAreaWhereverTheTaskbarLies) {
  const Rect screen{0, 0, 1280, 1024};
  // The work area is used as it stands, offset included, so a taskbar at the top or left moves the
  // window's origin too. An all-zero work area falls back to the whole screen.
  struct Case {
    Rect workArea, expected;
  } cases[] = {
      {{0, 0, 1280, 984}, {0, 0, 1280, 984}},      // taskbar at the bottom
      {{0, 40, 1280, 1024}, {0, 40, 1280, 1024}},  // at the top
      {{60, 0, 1280, 1024}, {60, 0, 1280, 1024}},  // at the left
      {{0, 0, 1220, 1024}, {0, 0, 1220, 1024}},    // at the right
      {{0, 0, 1280, 1024}, {0, 0, 1280, 1024}},    // hidden
      {{0, 0, 0, 0}, {0, 0, 1280, 1024}},          // none reported
  };
  for (const Case& c : cases) EXPECT_EQ(MaximisedRect(screen, c.workArea), c.expected);
}

// Writes all three kinds of event into one list, so a test can check their order and also that
// nothing else was raised.
class RecordingStyleEvents : public cSetStyleEvents {
 public:
  std::vector<std::string> events;
  void CloseClick() override { events.push_back("close"); }
  void SettingChange() override { events.push_back("setting"); }
  void MouseSize(int hit) override { events.push_back("size " + std::to_string(hit)); }
};

class SetStyleTest : public ::testing::Test {
 protected:
  SetStyleTest() { style.SetWindowStyle(42); }
  test::FakeWindowFrame& Frame() { return *frames.last; }
  // OnMouseMove is given only the button state, so the cursor has to be placed on the fake screen
  // before the call. PressAt keeps the same order.
  void MoveTo(Point p, bool left = false) {
    screen.cursor = p;
    style.OnMouseMove(left);
  }
  void PressAt(Point p) {
    screen.cursor = p;
    style.OnLeftButtonDown();
  }

  test::FakeScreen screen;
  test::FakeWindowFrameFactory frames;  // window (100,80)-(1136,719)
  RecordingStyleEvents events;
  // Built from the three members above, so it must stay declared after them: members are
  // constructed in declaration order and destroyed in reverse, and the fakes therefore outlive it.
  cSetStyle style{frames, screen, events};
};

TEST_F(SetStyleTest, SetWindowStyleHooksTheGivenWindow) {
  EXPECT_EQ(frames.styled, 42u);
  EXPECT_EQ(frames.events, &style);
}

TEST_F(SetStyleTest, MovingNearAnEdgeReportsTheZoneAndSetsItsArrow) {
  MoveTo({102, 400});
  EXPECT_EQ(Frame().pointer, Cursor::SizeWE);
  MoveTo({101, 717});
  EXPECT_EQ(Frame().pointer, Cursor::SizeNESW);
  MoveTo({1135, 718});
  EXPECT_EQ(Frame().pointer, Cursor::SizeNWSE);
  MoveTo({600, 400});
  EXPECT_EQ(Frame().pointer, Cursor::Arrow);
  // A move outside every zone is reported as well, as -1. The window is (100,80)-(1136,719), so
  // (101,717) lies within five pixels of both the left and the bottom edge and gives 5.
  EXPECT_EQ(events.events, (std::vector<std::string>{"size 6", "size 5", "size 3", "size -1"}));
}

TEST_F(SetStyleTest, DraggingTheCornerMovesOnlyTheOutlineUntilRelease) {
  const Rect start = frames.window;
  MoveTo({1136, 719});
  PressAt({1136, 719});
  ASSERT_TRUE(style.IsSizing());
  // The press itself draws the first outline, exactly over the window, before any move.
  EXPECT_EQ(Frame().outlines.back(), start);
  MoveTo({1200, 800}, true);
  MoveTo({1250, 850}, true);
  EXPECT_EQ(frames.window, start);
  EXPECT_TRUE(Frame().outlineShown);
  // The bottom-right zone moves only the right and bottom sides, so the left 100 and top 80 stay.
  EXPECT_EQ(Frame().outlines.back(), (Rect{100, 80, 1250, 850}));
  // While sizing the zone stays the one pressed.
  EXPECT_EQ(Frame().pointer, Cursor::SizeNWSE);
  style.OnLeftButtonUp();
  EXPECT_FALSE(style.IsSizing());
  EXPECT_FALSE(Frame().outlineShown);
  EXPECT_EQ(frames.window, (Rect{100, 80, 1250, 850}));
}

TEST_F(SetStyleTest, DraggingFarInwardsStopsAtTheSmallestSize) {
  PressAt({1136, 719});
  MoveTo({905, 685}, true);  // 805 x 605: still allowed
  // 300 - 100 is 200 wide and 200 - 80 is 120 high, so neither side follows. The release then uses
  // the last outline that was accepted, 805 x 605, not the smallest one possible.
  MoveTo({300, 200}, true);  // would be far too small: both sides stay
  style.OnLeftButtonUp();
  EXPECT_EQ(frames.window, (Rect{100, 80, 905, 685}));
  EXPECT_GT(frames.window.Width(), kSmallestWidth);
  EXPECT_GT(frames.window.Height(), kSmallestHeight);
}

TEST_F(SetStyleTest, MovesWithoutTheLeftButtonDoNotChangeTheOutline) {
  PressAt({1136, 400});
  MoveTo({1300, 400}, false);
  style.OnLeftButtonUp();
  EXPECT_EQ(frames.window, (Rect{100, 80, 1136, 719}));
}

TEST_F(SetStyleTest, APressOutsideEveryZoneStartsNothing) {
  PressAt({600, 400});
  EXPECT_FALSE(style.IsSizing());
  EXPECT_TRUE(Frame().outlines.empty());
  style.OnLeftButtonUp();
  EXPECT_TRUE(Frame().moves.empty());
}

TEST_F(SetStyleTest, MaximiseThenRestoreReturnsToTheExactRectangle) {
  const Rect before = frames.window;
  // The result tells the new state: true after maximising, false after restoring.
  EXPECT_TRUE(style.CallWindowStateChange());
  EXPECT_EQ(frames.window, (Rect{0, 0, 1280, 984}));
  EXPECT_FALSE(style.CallWindowStateChange());
  EXPECT_EQ(frames.window, before);
}

TEST_F(SetStyleTest, WhileMaximisedNoZoneIsReportedAndNoSizingStarts) {
  style.CallWindowStateChange();
  events.events.clear();
  // One pixel inside the maximised window's bottom-right corner at (1280,984), which would be zone
  // 3 on a restored window.
  MoveTo({1279, 983});
  PressAt({1279, 983});
  EXPECT_TRUE(events.events.empty());
  EXPECT_FALSE(style.IsSizing());
}

TEST_F(SetStyleTest, ASettingChangeRefitsOnlyAMaximisedWindowThatIsNotMinimised) {
  style.OnSettingChange();  // restored: stays
  EXPECT_EQ(frames.window, (Rect{100, 80, 1136, 719}));
  style.CallWindowStateChange();
  screen.workArea = {0, 0, 1280, 964};  // the taskbar grew
  style.OnSettingChange();
  EXPECT_EQ(frames.window, (Rect{0, 0, 1280, 964}));
  screen.workArea = {0, 30, 1280, 1024};  // moved to the top
  // A minimised window keeps its old rectangle, and the new work area is applied only by a later
  // setting change, once it is no longer minimised.
  Frame().minimized = true;
  style.OnSettingChange();
  EXPECT_EQ(frames.window, (Rect{0, 0, 1280, 964}));
  Frame().minimized = false;
  style.OnSettingChange();
  EXPECT_EQ(frames.window, (Rect{0, 30, 1280, 1024}));
  // The event is raised for each of the four calls, also for those that left the window alone.
  EXPECT_EQ(events.events, (std::vector<std::string>{"setting", "setting", "setting", "setting"}));
}

TEST_F(SetStyleTest, TheSystemCloseCommandRaisesCloseClickAndGoesNoFurther) {
  EXPECT_TRUE(style.OnSystemClose());
  EXPECT_EQ(events.events, (std::vector<std::string>{"close"}));
}

TEST(SetStyleLifetime, ReleasingTheObjectUnhooksTheWindow) {
  test::FakeScreen screen;
  test::FakeWindowFrameFactory frames;
  RecordingStyleEvents events;
  // Declared outside the inner block because it is read after style has been destroyed.
  bool released = false;
  {
    cSetStyle style(frames, screen, events);
    style.SetWindowStyle(7);
    frames.last->released = &released;
  }
  EXPECT_TRUE(released);
}

}  // namespace
}  // namespace brek
