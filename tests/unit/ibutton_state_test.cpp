// The skinned button's mouse, keyboard and focus state machine over a fake host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/ibutton.h"
#include "fakes/ibutton_fakes.h"

namespace brek::test {
namespace {

// Drives the button through its handlers as a window would and records the events it raises as
// text, so that one comparison checks both which events came and their order.
class ButtonStateTest : public ::testing::Test {
 protected:
  // Some tests call this again by hand to start over with a new button. The host is not replaced,
  // so what it has recorded, such as the list of cursors, goes on growing.
  void SetUp() override {
    button = std::make_unique<iButton>(std::make_unique<FakeButtonSite>(host), &loader);
    Wire();
    button->Move(0, 0, 360, 270);
    button->BackPicture(Strip(72, 18));
    button->OnShow();
    // The hover timer runs from creation. It is marked as stopped, and events from the set-up are
    // dropped, so that a test sees only what its own steps cause.
    host.timer = false;
    events.clear();
  }

  void Wire() {
    auto& e = button->events;
    // The value is read while the handler runs, so "(on)" shows that a toggle had already flipped
    // when Click was raised.
    e.Click = [this] { events.push_back("Click" + std::string(button->Value() ? "(on)" : "")); };
    // The arguments come by reference, so a handler can change what the button goes on to act on.
    // These handlers only record them.
    e.MouseDown = [this](std::int16_t& b, std::int16_t&, float&, float&) {
      events.push_back("MouseDown " + std::to_string(b));
    };
    e.MouseUp = [this](std::int16_t& b, std::int16_t&, float&, float&) {
      events.push_back("MouseUp " + std::to_string(b));
    };
    e.MouseMove = [this](std::int16_t&, std::int16_t&, float&, float&) { events.push_back("MouseMove"); };
    e.KeyDown = [this](std::int16_t& k, std::int16_t&) { events.push_back("KeyDown " + std::to_string(k)); };
    e.KeyUP = [this](std::int16_t& k, std::int16_t&) { events.push_back("KeyUP " + std::to_string(k)); };
    e.KeyPress = [this](std::int16_t& k) { events.push_back("KeyPress " + std::to_string(k)); };
    e.MouseOut = [this] { events.push_back("MouseOut"); };
    e.MouseOver = [this] { events.push_back("MouseOver"); };
    e.DBClick = [this] { events.push_back("DBClick"); };
  }

  // Index in the state pictures of the background last drawn, -1 for none.
  int Shown() const {
    // The newest blit is taken as the background, which holds here because these tests set no
    // icon; an icon would be drawn after it.
    const auto blits = SurfaceOf(*button).All<BlitOp>();
    if (blits.empty()) return -1;
    const auto& pictures = button->StatePictures();
    for (std::size_t i = 0; i < pictures.size(); ++i)
      if (pictures[i].get() == blits.back().src) return static_cast<int>(i);
    return -1;
  }
  // The host's answer must be set before the move is reported: the button asks the host whether
  // the mouse is really over it and does not go by the move alone.
  void Enter() {
    host.mouseOver = true;
    button->OnMouseMove(0, 0, 100, 100);
  }
  // No event reports that the mouse has left; the button finds out at the next tick of the hover
  // timer, which is why the tick follows the change.
  void Leave() {
    host.mouseOver = false;
    button->OnHoverTimer();
  }

  // The host and the loader are declared before the button that is built with them, so they are
  // destroyed after it.
  ButtonHostLog host;
  FakeLoader loader;
  std::unique_ptr<iButton> button;
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST(ButtonStartUp, FirstHoverTickRaisesOneMouseOutWithoutMouseOver) {
  ButtonHostLog host;
  iButton button(std::make_unique<FakeButtonSite>(host));
  std::vector<std::string> seen;
  button.events.MouseOut = [&] { seen.push_back("MouseOut"); };
  button.events.MouseOver = [&] { seen.push_back("MouseOver"); };
  EXPECT_TRUE(host.timer) << "the hover timer runs from creation";
  // The mouse has never been over the button, yet the first tick reports it as gone, and then
  // stops the timer because there is nothing left to watch.
  button.OnHoverTimer();
  EXPECT_EQ(seen, Events({"MouseOut"}));
  EXPECT_FALSE(host.timer);
}

TEST_F(ButtonStateTest, EnteringRaisesMouseOverOnceAndLeavingRaisesMouseOut) {
  Enter();
  button->OnMouseMove(0, 0, 110, 100);
  // MouseMove comes before the MouseOver it causes, and the second move adds only another
  // MouseMove because the button is already hovering.
  EXPECT_EQ(events, Events({"MouseMove", "MouseOver", "MouseMove"}));
  EXPECT_EQ(Shown(), 1);
  EXPECT_TRUE(host.timer);
  EXPECT_EQ(host.cursors.back(), SystemCursor::Hand);

  events.clear();
  host.mouseOver = true;
  button->OnHoverTimer();  // still over: nothing
  EXPECT_TRUE(events.empty());
  Leave();
  EXPECT_EQ(events, Events({"MouseOut"}));
  EXPECT_EQ(Shown(), 0);
  EXPECT_FALSE(host.timer);
  EXPECT_FALSE(button->Hovering());
}

TEST_F(ButtonStateTest, MovesOutsideTheWindowDoNotHover) {
  host.mouseOver = false;  // e.g. a move reported while another window covers the button
  button->OnMouseMove(0, 0, 10, 10);
  EXPECT_EQ(events, Events({"MouseMove"}));
  EXPECT_FALSE(button->Hovering());
  EXPECT_TRUE(host.cursors.empty());
}

// Press, drag out, drag back in, release inside or outside.
TEST_F(ButtonStateTest, PressDragOutAndBackIn) {
  struct Case {
    bool releaseInside;
    Events events;
    int finalPicture;
  };
  for (const Case& c :
       {Case{true, {"MouseDown 1", "MouseUp 1", "Click"}, 1}, Case{false, {"MouseDown 1", "MouseUp 1"}, 0}}) {
    // Starts each case with a new button, so that the drag of the first leaves no pressed or
    // hovering state for the second.
    SetUp();
    Enter();
    events.clear();
    button->OnMouseDown(1, 0, 100, 100);
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(host.cursors.back(), SystemCursor::Arrow);
    host.mouseOver = false;
    button->OnHoverTimer();
    EXPECT_EQ(Shown(), 0) << "normal while outside";
    // A released button would stop its timer here. While pressed it must go on, as the tick is
    // what notices the mouse coming back.
    EXPECT_TRUE(host.timer) << "the timer keeps running while pressed";
    host.mouseOver = true;
    button->OnHoverTimer();
    EXPECT_EQ(Shown(), 2) << "pressed again when back in";
    host.mouseOver = c.releaseInside;
    // Only the case that ends outside needs this tick: it puts the normal picture back before the
    // release, and the release then raises MouseUp without Click.
    if (!c.releaseInside) button->OnHoverTimer();
    button->OnMouseUp(1, 0, c.releaseInside ? 100.f : 500.f, 100);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(Shown(), c.finalPicture);
    EXPECT_FALSE(button->Pressed());
  }
}

TEST_F(ButtonStateTest, RightClickRaisesMouseEventsButNoClickAndNoPressedPicture) {
  Enter();
  events.clear();
  button->OnMouseDown(2, 0, 100, 100);
  // Button 2 leaves the hover picture, index 1, in place: only the left button, 1, starts a press,
  // and so only its release can end in a Click.
  EXPECT_EQ(Shown(), 1);
  button->OnMouseUp(2, 0, 100, 100);
  EXPECT_EQ(events, Events({"MouseDown 2", "MouseUp 2"}));
  EXPECT_EQ(Shown(), 1);
}

TEST_F(ButtonStateTest, DoubleClickShowsPressedAndRaisesOneClick) {
  Enter();
  events.clear();
  button->OnMouseDown(1, 0, 100, 100);
  button->OnMouseUp(1, 0, 100, 100);
  // The system reports a double click as down, up, double click, up: the second press arrives as
  // OnDblClick and not as OnMouseDown. It shows the pressed picture, but the release after it must
  // not raise a second Click.
  button->OnDblClick();
  EXPECT_EQ(Shown(), 2);
  button->OnMouseUp(1, 0, 100, 100);
  EXPECT_EQ(events, Events({"MouseDown 1", "MouseUp 1", "Click", "DBClick", "MouseUp 1"}));
  EXPECT_EQ(Shown(), 1);
}

// A double click is one Click, so a toggle flips once: the release that ends
// the double click does not toggle it back behind the form's Click handler.
TEST_F(ButtonStateTest, DoubleClickTogglesOnceLikeItsOneClick) {
  button->Style(1);
  button->BackPicture(Strip(150, 18));
  Enter();
  events.clear();
  button->OnMouseDown(1, 0, 10, 10);
  button->OnMouseUp(1, 0, 10, 10);
  button->OnDblClick();
  button->OnMouseUp(1, 0, 10, 10);
  EXPECT_EQ(events, Events({"MouseDown 1", "MouseUp 1", "Click(on)", "DBClick", "MouseUp 1"}));
  EXPECT_TRUE(button->Value());
  // The on set starts at index 3, so its hover face is 3 + 1 = 4. A second flip would leave index
  // 1 here while the form had been told "on".
  EXPECT_EQ(Shown(), 4) << "the hover face of the on set, as the form was told";
  // An ordinary press must end the special treatment of the release after a double click, or this
  // click would be lost.
  button->OnMouseDown(1, 0, 10, 10);
  button->OnMouseUp(1, 0, 10, 10);
  EXPECT_FALSE(button->Value()) << "a later click toggles again";
}

TEST_F(ButtonStateTest, SpaceShowsPressedWhileDownAndClicksOnRelease) {
  button->OnGotFocus();
  events.clear();
  button->OnKeyDown(32, 0);
  EXPECT_EQ(button->DrawnState(), iButton::kPressed);
  EXPECT_EQ(events, Events({"KeyDown 32"}));
  button->OnKeyPress(32);
  button->OnKeyUp(32, 0);
  // Click comes after KeyUP and not with the key press: space acts on release, as a mouse button
  // does, while Enter acts when it goes down.
  EXPECT_EQ(events, Events({"KeyDown 32", "KeyPress 32", "KeyUP 32", "Click"}));
  EXPECT_EQ(button->DrawnState(), iButton::kHover) << "the focused button's face";
}

TEST_F(ButtonStateTest, TheFocusedButtonShowsItsHoverFaceWhereverTheMouseGoes) {
  ASSERT_EQ(button->DrawnState(), iButton::kNormal);
  button->OnGotFocus();
  EXPECT_TRUE(button->Focused());
  EXPECT_EQ(button->DrawnState(), iButton::kHover);
  EXPECT_EQ(Shown(), 1);
  // The mouse comes and goes: the face stays.
  Enter();
  // Leaving still raises MouseOut, but the focus keeps the hover face. Events follow the mouse
  // alone; the picture follows both the mouse and the focus.
  Leave();
  EXPECT_EQ(button->DrawnState(), iButton::kHover);
  EXPECT_EQ(events, Events({"MouseMove", "MouseOver", "MouseOut"}));
  // Enter presses it as a click does.
  events.clear();
  button->OnKeyDown(13, 0);
  EXPECT_EQ(events, Events({"KeyDown 13", "Click"}));
  EXPECT_EQ(button->DrawnState(), iButton::kHover);
  button->OnLostFocus();
  EXPECT_FALSE(button->Focused());
  EXPECT_EQ(button->DrawnState(), iButton::kNormal);
  EXPECT_EQ(Shown(), 0);
  Enter();
  Leave();
  EXPECT_EQ(button->DrawnState(), iButton::kNormal) << "without the focus the mouse decides again";
}

TEST_F(ButtonStateTest, TheFocusAPressGaveShowsOnlyOnceAKeyReachesTheButton) {
  // The system gives the focus before the press is reported, or after it.
  for (const bool focusFirst : {true, false}) {
    Enter();
    if (focusFirst) button->OnGotFocus();
    button->OnMouseDown(1, 0, 10, 10);
    if (!focusFirst) button->OnGotFocus();
    button->OnMouseUp(1, 0, 10, 10);
    Leave();
    EXPECT_EQ(button->DrawnState(), iButton::kNormal) << "a clicked button looks as before " << focusFirst;
    // This key makes the focus visible from now on but causes no repaint, so the old face stays
    // until the space key below changes the state.
    button->OnKeyDown(9, 0);  // a key the button does not act on
    EXPECT_EQ(button->DrawnState(), iButton::kNormal) << "drawn at the next change";
    button->OnKeyDown(32, 0);
    button->OnKeyUp(32, 0);
    EXPECT_EQ(button->DrawnState(), iButton::kHover) << "the keyboard is in use " << focusFirst;
    // Losing the focus also forgets that the keyboard was in use; otherwise the second round would
    // show the hover face straight after its click.
    button->OnLostFocus();
    EXPECT_EQ(button->DrawnState(), iButton::kNormal);
  }
}

TEST_F(ButtonStateTest, EnterClicksOnKeyDownAndAgainOnEachRepeat) {
  button->OnKeyDown(13, 0);
  button->OnKeyDown(13, 0);
  button->OnKeyUp(13, 0);
  // Each key down counts, so a held Enter clicks once per repeat. The release adds nothing but its
  // own event.
  EXPECT_EQ(events, Events({"KeyDown 13", "Click", "KeyDown 13", "Click", "KeyUP 13"}));
}

TEST_F(ButtonStateTest, KeyHandlersActOnTheKeyCodeAsTheEventLeftIt) {
  button->events.KeyDown = [](std::int16_t& k, std::int16_t&) {
    k = 13;
  };  // a form turning any key into Enter
  // The recording handler was replaced above, so no KeyDown entry appears. The Click shows that 65
  // was read again as 13 after the handler returned.
  button->OnKeyDown(65, 0);
  EXPECT_EQ(events, Events({"Click"}));
}

TEST_F(ButtonStateTest, FocusRectangleFollowsKeyboardButNotHover) {
  // Focus rectangles drawn since the surface was last cleared.
  auto focusRects = [&] {
    std::size_t n = 0;
    for (const auto& op : SurfaceOf(*button).ops) {
      if (const auto* fill = std::get_if<FillOp>(&op); fill && fill->r == Rect{0, 0, 24, 18}) n = 0;
      if (std::holds_alternative<FocusOp>(op)) ++n;
    }
    return n;
  };
  button->OnGotFocus();
  EXPECT_EQ(focusRects(), 1u);
  button->OnLostFocus();
  EXPECT_EQ(focusRects(), 0u) << "the repaint clears the surface";
  Enter();
  button->OnKeyDown(32, 0);
  EXPECT_EQ(focusRects(), 0u) << "no focus rectangle while the mouse hovers";
}

TEST_F(ButtonStateTest, ToggleFlipsValueBeforeClickOnMouseEnterAndSpace) {
  button->Style(1);
  button->BackPicture(Strip(150, 18));
  Enter();
  events.clear();
  button->OnMouseDown(1, 0, 10, 10);
  button->OnMouseUp(1, 0, 10, 10);
  EXPECT_TRUE(button->Value());
  EXPECT_EQ(Shown(), 4) << "hover picture of the on set";
  button->OnKeyDown(13, 0);
  EXPECT_FALSE(button->Value());
  button->OnKeyDown(32, 0);
  button->OnKeyUp(32, 0);
  EXPECT_TRUE(button->Value());
  // The value goes on, off, on: the mouse and space flip it at the release, Enter already when the
  // key goes down. Each Click is raised after its flip.
  EXPECT_EQ(events, Events({"MouseDown 1", "MouseUp 1", "Click(on)", "KeyDown 13", "Click", "KeyDown 32",
                            "KeyUP 32", "Click(on)"}));
}

TEST_F(ButtonStateTest, ReleaseOutsideDoesNotToggle) {
  button->Style(1);
  Enter();
  button->OnMouseDown(1, 0, 10, 10);
  // No timer tick comes between leaving and releasing, so the release itself must find that the
  // mouse is outside and not rely on the last hover state.
  host.mouseOver = false;
  button->OnMouseUp(1, 0, 900, 10);
  EXPECT_FALSE(button->Value());
}

TEST_F(ButtonStateTest, ValueOnAPushButtonStaysFalse) {
  // A push button ignores the value, and does not keep it for later: it is set again after the
  // change of style.
  button->Value(true);
  EXPECT_FALSE(button->Value());
  button->Style(1);
  button->Value(true);
  EXPECT_TRUE(button->Value());
}

TEST_F(ButtonStateTest, DisabledButtonIsDrawnInStateThree) {
  button->Enabled(false);
  EXPECT_FALSE(host.enabled);
  EXPECT_EQ(button->DrawnState(), iButton::kDisabled);
  EXPECT_EQ(button->CurrentState(), iButton::kDisabled);
  EXPECT_EQ(Shown(), 3) << "the fourth entry, beyond a three-picture strip";
  button->Enabled(true);
  EXPECT_EQ(button->DrawnState(), iButton::kNormal);
}

TEST_F(ButtonStateTest, RepeatedActionWithTheDrawnStateDrawsNothing) {
  const int before = host.surfaceChanges;
  // The second argument forces a paint. Without it, a state that is already drawn is skipped,
  // which keeps repeated mouse events from repainting; with it, the surface changes exactly once.
  button->cMouseAction(button->DrawnState(), false);
  EXPECT_EQ(host.surfaceChanges, before);
  button->cMouseAction(button->DrawnState(), true);
  EXPECT_EQ(host.surfaceChanges, before + 1);
}

TEST_F(ButtonStateTest, LockedButtonStillRaisesItsEvents) {
  button->Locked(true);
  Enter();
  button->OnMouseDown(1, 0, 10, 10);
  button->OnMouseUp(1, 0, 10, 10);
  // The list is the same as for an unlocked button: the lock fixes the picture shown but holds
  // back neither the mouse events nor the Click.
  EXPECT_EQ(events, Events({"MouseMove", "MouseOver", "MouseDown 1", "MouseUp 1", "Click"}));
}

TEST_F(ButtonStateTest, HandlerMayDestroyTheButton) {
  // The handler destroys the button together with the events member that holds the handler. After
  // raising an event, the button's code must therefore check that it still exists before it
  // touches any member.
  button->events.MouseDown = [this](std::int16_t&, std::int16_t&, float&, float&) { button.reset(); };
  button->OnMouseDown(1, 0, 10, 10);
  EXPECT_EQ(button, nullptr);
  SetUp();
  button->events.Click = [this] { button.reset(); };
  // The same for a Click raised from within a key press: here two events come in one call, KeyDown
  // and then Click, and the button vanishes in the second.
  button->OnKeyDown(13, 0);
  EXPECT_EQ(button, nullptr);
}

}  // namespace
}  // namespace brek::test
