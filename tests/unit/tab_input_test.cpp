// The strip's mouse handling: selection by press, hover feedback, closing
// with the close button, the events and their order.
#include <gtest/gtest.h>

#include "fakes/fake_tab_host.h"
#include "tabstrip/tab_item.h"

namespace brek::tabtest {
namespace {

// Flat strip, W = 600, L = 40: tabs at strip x 54..162, 162..270, 270..378;
// the close buttons at x 138..150, 246..258, 354..366, rows 6..18.
constexpr float kTab0 = 100, kTab1 = 200, kTab2 = 300;
// Each centre lies four pixels inside its button's left edge, for example 142 in 138..150, so a
// press there hits the button and not only the tab around it.
constexpr float kClose0 = 142, kClose1 = 250, kClose2 = 358;
constexpr float kRow = 10;

// Three tabs on a 600-pixel strip with a handler on every event used here. Each handler appends
// one line to a shared log, so a single comparison checks which events came, with what values and
// in what order. The handlers capture this, so a fixture must stay where it was built.
struct InputFixture : StripFixture {
  std::vector<std::string> events;

  explicit InputFixture(bool ready = true) : StripFixture(0, 600) {
    AddTabs(3);
    // Without Ready the tabs keep position 0 and width 0 and nothing is presented; the test of
    // events before redraw relies on that state.
    if (ready) Ready();
    // Builds one handler per event name. A line such as "Down 2 b1" gives the event, the item
    // index and the button; shift state and coordinates are ignored. The name is kept as a
    // pointer, so only string literals should be passed.
    auto mouse = [this](const char* name) {
      return [this, name](std::int32_t i, std::int16_t& button, std::int16_t&, float&, float&) {
        events.push_back(std::string(name) + " " + std::to_string(i) + " b" + std::to_string(button));
      };
    };
    strip->TabChanged = [this] { events.push_back("TabChanged"); };
    strip->OnDblClick = mouse("Dbl");
    strip->OnMouseDown = mouse("Down");
    strip->OnMouseHover = mouse("Hover");
    strip->OnMouseMove = mouse("Move");
    strip->OnMouseUp = mouse("Up");
    strip->OnMouseLeave = [this] { events.push_back("Leave"); };
    strip->OnItemColose = [this](std::int32_t i, bool& cancel) {
      events.push_back("Colose " + std::to_string(i));
      // Read when the event arrives, not when the handler is set, so a test can change the answer
      // after the fixture is built.
      cancel = cancelClose;
    };
  }
  void Move(float x, float y = kRow, std::int16_t button = 0) { strip->HandleMouseMove(button, 0, x, y); }
  void Down(float x, float y = kRow, std::int16_t button = 1) { strip->HandleMouseDown(button, 0, x, y); }
  void Up(float x, float y = kRow, std::int16_t button = 1) { strip->HandleMouseUp(button, 0, x, y); }
  // Moves first because a release closes a tab only when that tab is the hovered one; a bare press
  // and release would leave no hover to compare with.
  void Click(float x, float y = kRow) {
    Move(x, y);
    Down(x, y);
    Up(x, y);
  }
  // Returns the log and empties it in one step, so the next check sees only what happened since.
  std::vector<std::string> Take() { return std::exchange(events, {}); }
  bool cancelClose = false;
};

using Events = std::vector<std::string>;

// Selecting by press brings the page forward and presents once. TabChanged comes before the mouse
// event, so a Down handler already finds the new selection.
TEST(TabInput, PressOnAnotherTabSelectsItAndShowsItsPage) {
  InputFixture f;
  f.strip->SetSelected(0);
  f.host.log.clear();
  const int presents = f.host.presents;
  f.Down(kTab2);
  EXPECT_EQ(f.strip->Selected(), 2);
  EXPECT_EQ(f.host.log, Events{"ShowOnTop 13 640x480"});
  EXPECT_EQ(f.host.presents, presents + 1);
  EXPECT_EQ(f.Take(), (Events{"TabChanged", "Down 2 b1"}));
}

// TabChanged is raised by the press itself, not by a change of Selected(), so handlers must expect
// it for the tab that is already in front. The page is not shown again and nothing is repainted.
TEST(TabInput, PressOnTheSelectedTabOnlyRaisesTabChanged) {
  InputFixture f;
  f.strip->SetSelected(1);
  f.host.log.clear();
  const int presents = f.host.presents;
  f.Down(kTab1);
  EXPECT_EQ(f.Take(), (Events{"TabChanged", "Down 1 b1"}));
  EXPECT_EQ(f.host.presents, presents);
  EXPECT_TRUE(f.host.log.empty());
}

// All three calls lie on tab 2 but report item 0, so with button 2 the index does not tell which
// tab is under the mouse. The move raises no Hover either.
TEST(TabInput, OtherButtonsRaiseOnlyTheirEventsWithItemIndexZero) {
  InputFixture f;
  f.strip->SetSelected(0);
  f.Down(kTab2, kRow, 2);
  f.Move(kTab2, kRow, 2);
  f.Up(kTab2, kRow, 2);
  EXPECT_EQ(f.Take(), (Events{"Down 0 b2", "Move 0 b2", "Up 0 b2"}));
  EXPECT_EQ(f.strip->Selected(), 0);
}

// TabChanged still comes although Selected() stays 0: a press on a close button skips the
// selection but not the event.
TEST(TabInput, PressOnACloseButtonShowsItPressedWithoutSelecting) {
  InputFixture f;
  f.strip->SetSelected(0);
  f.Move(kClose2);
  EXPECT_EQ(f.strip->MouseState(), uTab::kMouseOverClose);
  f.Down(kClose2);
  EXPECT_EQ(f.strip->Selected(), 0);
  EXPECT_EQ(f.strip->MouseState(), uTab::kMouseClosePressed);
  EXPECT_EQ(f.Take(), (Events{"Hover 2 b0", "Move 2 b0", "TabChanged", "Down 2 b1"}));
}

// A move with the button held leaves both the glyph state and HoverIndex() alone and reports item
// 0. Tab 1 therefore stays the hovered one until the release, and letting go on the close button
// of tab 2 does not match it.
TEST(TabInput, PressedGlyphStaysWhileDraggingOffAndReleaseElsewhereClosesNothing) {
  InputFixture f;
  f.Move(kClose1);
  f.Down(kClose1);
  f.Move(kTab2, kRow, 1);
  f.Move(500, kRow, 1);
  EXPECT_EQ(f.strip->MouseState(), uTab::kMouseClosePressed);
  EXPECT_EQ(f.strip->HoverIndex(), 1);
  const int presents = f.host.presents;
  f.Up(kClose2);
  EXPECT_EQ(f.strip->TabItems().Count(), 3);
  EXPECT_EQ(f.strip->MouseState(), uTab::kMouseNone);
  EXPECT_EQ(f.host.presents, presents + 1) << "the release repaints";
  // "Up 2" names the tab under the release point, whereas the two drags before it report 0.
  EXPECT_EQ(f.Take(), (Events{"Hover 1 b0", "Move 1 b0", "TabChanged", "Down 1 b1", "Move 0 b1", "Move 0 b1",
                              "Up 2 b1"}));
}

// The hovered tab is what links press and release. The move makes tab 1 hovered, so the release at
// 250 finds the close button of that same tab. The close is asked for and done before Up is
// raised, so an Up handler gets index 1 for a tab that has already left the list.
TEST(TabInput, ReleaseOnTheHoveredCloseButtonClosesTheTab) {
  InputFixture f;
  f.strip->SetSelected(2);
  // The press may be anywhere on the tab; the release must be on its close button.
  f.Move(kTab1);
  f.Down(kTab1);
  f.Up(kClose1);
  EXPECT_EQ(f.strip->TabItems().Count(), 2);
  EXPECT_EQ(f.pages[1]->unloads, 1);
  EXPECT_EQ(f.Take(), (Events{"Hover 1 b0", "Move 1 b0", "TabChanged", "Down 1 b1", "Colose 1", "Up 1 b1"}));
}

// The repaint belongs to the release and not to the removal, so it comes even when the handler
// keeps the tab.
TEST(TabInput, CancelledCloseKeepsTheTabButRepaints) {
  InputFixture f;
  f.cancelClose = true;
  f.Move(kClose0);
  f.Down(kClose0);
  const int presents = f.host.presents;
  f.Up(kClose0);
  EXPECT_EQ(f.strip->TabItems().Count(), 3);
  EXPECT_EQ(f.pages[0]->unloads, 0);
  EXPECT_EQ(f.host.presents, presents + 1);
  EXPECT_EQ(f.Take().back(), "Up 0 b1");
}

// With the button hidden its area counts as plain tab, so the move onto it never enters the
// over-close state.
TEST(TabInput, TabWithoutCloseButtonCannotBeClosedByTheMouse) {
  InputFixture f;
  f.strip->TabItems().Item(1)->SetHideButton(true);
  f.Click(kClose1);
  EXPECT_EQ(f.strip->TabItems().Count(), 3);
  EXPECT_EQ(f.strip->MouseState(), uTab::kMouseNone);
}

// HoverIndex() also holds the codes for places without a tab: -2 for the margin, -1 for no tab.
// Hover is raised when that value changes, also for -2. Leaving resets it to -1, which is why
// coming back to the same tab raises Hover 0 again.
TEST(TabInput, HoverOverMarginsLeavingAndReentering) {
  InputFixture f;
  f.Move(10);
  EXPECT_EQ(f.strip->HoverIndex(), -2);
  f.Move(kTab0);
  f.strip->HandleMouseLeave();
  EXPECT_EQ(f.strip->HoverIndex(), -1);
  f.Move(kTab0);
  EXPECT_EQ(f.Take(), (Events{"Hover -2 b0", "Move -2 b0", "Hover 0 b0", "Move 0 b0", "Leave", "Hover 0 b0",
                              "Move 0 b0"}));
  EXPECT_EQ(f.host.leaveRequests, 3) << "a leave notification is asked for at every move";
}

// HoverIndex() is already -1, so there is no highlight to remove and no reason to paint.
TEST(TabInput, LeaveWithoutHoverOnlyRaisesTheEvent) {
  InputFixture f;
  const int presents = f.host.presents;
  f.strip->HandleMouseLeave();
  EXPECT_EQ(f.host.presents, presents);
  EXPECT_EQ(f.Take(), Events{"Leave"});
}

// One strip runs through all steps, so each row starts from the state the row before it left. Only
// a move without a button enters or leaves the over-close state; a leave or a press on a tab body
// keeps it, and every release returns it to none.
TEST(TabInput, MouseStateTransitions) {
  struct Step {
    const char* action;  // "move", "down", "up", "leave"
    float x;
    std::int16_t button;
    std::int32_t state;  // afterwards
  };
  const std::vector<Step> steps{
      {"move", kClose0, 0, uTab::kMouseOverClose},
      {"move", kTab0, 0, uTab::kMouseNone},
      {"move", kClose0, 0, uTab::kMouseOverClose},
      {"down", kClose0, 1, uTab::kMouseClosePressed},
      {"move", kTab2, 1, uTab::kMouseClosePressed},
      {"leave", 0, 0, uTab::kMouseClosePressed},
      {"up", 500, 1, uTab::kMouseNone},
      {"move", kClose2, 0, uTab::kMouseOverClose},
      {"leave", 0, 0, uTab::kMouseOverClose},
      {"down", kTab2, 1, uTab::kMouseOverClose},
      {"up", kTab2, 1, uTab::kMouseNone},
  };
  InputFixture f;
  for (const Step& s : steps) {
    const std::string a = s.action;
    if (a == "move") f.Move(s.x, kRow, s.button);
    if (a == "down") f.Down(s.x, kRow, s.button);
    if (a == "up") f.Up(s.x, kRow, s.button);
    if (a == "leave") f.strip->HandleMouseLeave();
    EXPECT_EQ(f.strip->MouseState(), s.state) << a << " at " << s.x;
  }
}

// The two ends differ: an index of Count or more is ignored, while any negative one means no
// selection and is stored as -1. Setting the selection from code raises no TabChanged; that comes
// from presses.
TEST(TabInput, SelectedOutOfRange) {
  InputFixture f;
  f.strip->SetSelected(1);
  const int presents = f.host.presents;
  f.strip->SetSelected(3);
  EXPECT_EQ(f.strip->Selected(), 1);
  EXPECT_EQ(f.host.presents, presents) << "ignored without a repaint";
  f.strip->SetSelected(-5);
  EXPECT_EQ(f.strip->Selected(), -1);
  EXPECT_EQ(f.host.presents, presents + 1);
  EXPECT_TRUE(f.Take().empty()) << "no event";
}

TEST(TabInput, BeforeRedrawIsEnabledEventsStillArrive) {
  InputFixture f(false);
  // Every tab is at 0 with width 0: only u <= 14 hits tab 0 (the selected one).
  f.Down(50);
  f.Move(kTab0);
  f.Up(kTab0);
  // The press at x = 50 has u = 50 - 40 = 10 and hits tab 0. At x = 100, u is 60, beyond the
  // zero-width tabs, so the index is -1. As HoverIndex() was -1 already, no Hover appears.
  EXPECT_EQ(f.Take(), (Events{"TabChanged", "Down 0 b1", "Move -1 b0", "Up -1 b1"}));
  EXPECT_EQ(f.host.presents, 0);
}

// HandleDblClick takes no position; it uses the one remembered from the last press. The selection
// is put back to 0 in between so that the replayed press has something to change.
TEST(TabInput, DoubleClickReplaysThePressItCompletes) {
  InputFixture f;
  f.strip->SetSelected(0);
  f.Down(kTab2);
  f.Up(kTab2);
  f.strip->SetSelected(0);
  f.Take();
  f.strip->HandleDblClick();
  EXPECT_EQ(f.strip->Selected(), 2);
  EXPECT_EQ(f.Take(), (Events{"TabChanged", "Down 2 b1", "Dbl 2 b1"}));
}

// The replayed Down follows the rule for other buttons and gives item 0, while Dbl names the tab
// really under the remembered point, 2.
TEST(TabInput, DoubleClickAfterARightPressReplaysOnlyTheEvent) {
  InputFixture f;
  f.strip->SetSelected(0);
  f.Down(kTab2, kRow, 2);
  f.Take();
  f.strip->HandleDblClick();
  EXPECT_EQ(f.strip->Selected(), 0);
  EXPECT_EQ(f.Take(), (Events{"Down 0 b2", "Dbl 2 b2"}));
}

TEST(TabInput, MousePositionsAreRoundedHalfToEven) {
  InputFixture f;
  // x = 162.5 rounds to 162, the last column of tab 0; 163.5 to 164 (tab 1).
  f.Move(162.5f);
  EXPECT_EQ(f.strip->HoverIndex(), 0);
  f.Move(163.5f);
  EXPECT_EQ(f.strip->HoverIndex(), 1);
  // y = 25.5 rounds to 26: outside.
  f.Move(kTab0, 25.5f);
  EXPECT_EQ(f.strip->HoverIndex(), -3);
}

}  // namespace
}  // namespace brek::tabtest
