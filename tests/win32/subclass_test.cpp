// CSubclass on real windows: phases, handled messages, tables, failures,
// unsubclassing, window destruction, mouse-leave tracking, re-entrancy.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "subclass_support.h"
#include "win_test_env.h"

namespace brek::win32::subclass_test {
namespace {

using subclass_detail::LiveHookRecords;
using subclass_detail::LiveWindowRecords;

using CSubclassTest = SubclassFixture;

TEST_F(CSubclassTest, WindowWithNoMessagesAddedBehavesAsBefore) {
  HWND w = Window();
  Recorder rec;
  // Declared after the recorder here and in the tests below, so it is destroyed first and unhooks
  // while its handler still exists. TearDown then destroys the windows and checks that no record
  // is left.
  CSubclass sc(&rec);
  ASSERT_TRUE(sc.ssc_Subclass(w));
  // Subclassing alone already swaps the window procedure; with both message tables empty,
  // everything passes through without an event.
  EXPECT_NE(ProcOf(w), OwnProc(w));
  EXPECT_EQ(SendMessageA(w, kAsk, 3, 0), kOwnResult);
  SetWindowPos(w, nullptr, 0, 0, 120, 90, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(OwnCount(w, kAsk), 1u);
  EXPECT_GE(OwnCount(w, WM_WINDOWPOSCHANGED), 1u);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(CSubclassTest, BothPhasesRaiseTwiceWithTheWindowsResultInTheAfterPhase) {
  HWND w = Window();
  Recorder rec;
  // 99 is a value the count cannot reach here, so the 1 expected below proves that the after phase
  // ran and set it.
  std::size_t ownBeforeAfterPhase = 99;
  rec.action = [&](const Event& e, bool&, LRESULT& lReturn, LONG_PTR&) {
    if (e.before) {
      EXPECT_EQ(OwnCount(w, kAsk), 0u);  // the window has not run yet
      lReturn = 5;                       // replaced by the window's own result
    } else {
      ownBeforeAfterPhase = OwnCount(w, kAsk);
      lReturn = 7;
    }
  };
  CSubclass sc(&rec);
  ASSERT_TRUE(sc.ssc_Subclass(w));
  sc.ssc_AddMsg(w, kAsk, MSG_BEFORE_AFTER);
  // The result goes in as 0, leaves the before phase as 5, is replaced by the window's 42, and
  // leaves the after phase as 7, which the sender gets.
  EXPECT_EQ(SendMessageA(w, kAsk, 11, 0), 7);
  const auto ev = rec.Of(kAsk);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_TRUE(ev[0].before);
  EXPECT_EQ(ev[0].lReturnIn, 0);
  EXPECT_EQ(ev[0].wParam, 11u);
  EXPECT_EQ(ev[0].hwnd, w);
  EXPECT_FALSE(ev[1].before);
  EXPECT_EQ(ev[1].lReturnIn, kOwnResult);
  EXPECT_EQ(ownBeforeAfterPhase, 1u);
  EXPECT_EQ(rec.events.size(), 2u);  // other messages are not listed
}

TEST_F(CSubclassTest, HandledOnlyStopsTheMessageInTheBeforePhase) {
  struct Case {
    const char* name;
    bool handleBefore;
    bool handleAfter;
    LRESULT result;
    std::size_t ownCalls;
    std::size_t events;
  };
  const Case cases[] = {
      {"handled before: no window, no after phase", true, false, 99, 0, 1},
      {"handled after: no effect", false, true, kOwnResult, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_own.clear();
    HWND w = Window();
    Recorder rec;
    rec.action = [&](const Event& e, bool& bHandled, LRESULT& lReturn, LONG_PTR&) {
      // With the window skipped, nothing replaces the 99, so it reaches the sender. In the other
      // case lReturn is left alone and the window's 42 comes back.
      if (e.before && c.handleBefore) {
        bHandled = true;
        lReturn = 99;
      }
      if (!e.before && c.handleAfter) bHandled = true;
    };
    CSubclass sc(&rec);
    ASSERT_TRUE(sc.ssc_Subclass(w));
    sc.ssc_AddMsg(w, kAsk, MSG_BEFORE_AFTER);
    EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), c.result);
    EXPECT_EQ(OwnCount(w, kAsk), c.ownCalls);
    EXPECT_EQ(rec.Of(kAsk).size(), c.events);
    // The after phase sees bHandled false again on the next message.
    EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), c.result);
  }
}

TEST_F(CSubclassTest, MessageTablesDecideWhatIsRaised) {
  HWND w = Window();
  Recorder rec;
  CSubclass sc(&rec);
  ASSERT_TRUE(sc.ssc_Subclass(w));
  // Sends the message once and counts its events over both phases: 0 for not listed, 1 for one
  // table, 2 for both.
  auto raised = [&](UINT msg) {
    rec.events.clear();
    SendMessageA(w, msg, 0, 0);
    return rec.Of(msg).size();
  };
  sc.ssc_AddMsg(w);  // all messages, before
  EXPECT_EQ(raised(kAsk), 1u);
  EXPECT_EQ(raised(WM_APP + 7), 1u);
  // Adding one specific message ends all-messages mode for that table instead of adding to it,
  // which is why WM_APP + 7 falls silent.
  sc.ssc_AddMsg(w, kAsk, MSG_BEFORE);  // narrows to kAsk
  EXPECT_EQ(raised(kAsk), 1u);
  EXPECT_EQ(raised(WM_APP + 7), 0u);
  sc.ssc_AddMsg(w, kAsk, MSG_BEFORE);  // present already: still one event
  EXPECT_EQ(raised(kAsk), 1u);
  // Only 8-, 16- and 32-bit integers are deleted; other values are skipped.
  sc.ssc_DelMsg(w, MSG_BEFORE, static_cast<double>(kAsk), static_cast<long long>(kAsk), "text");
  EXPECT_EQ(raised(kAsk), 1u);
  sc.ssc_DelMsg(w, MSG_AFTER, kAsk);  // the other table
  EXPECT_EQ(raised(kAsk), 1u);
  // WM_APP + 9 is 0x8009, negative as a short, and is not in the table however it is widened. The
  // kAsk after it in the same call must still be deleted.
  sc.ssc_DelMsg(w, MSG_BEFORE, static_cast<short>(WM_APP + 9), kAsk);
  EXPECT_EQ(raised(kAsk), 0u);
  sc.ssc_AddMsg(w, ALL_MESSAGES, MSG_AFTER);
  // The mode stays on when a single message is deleted. The before table lost kAsk above, so the
  // one event left comes from the after table.
  sc.ssc_DelMsg(w, MSG_AFTER, kAsk);  // a specific delete leaves all-messages mode
  EXPECT_EQ(raised(kAsk), 1u);
  // Only deleting ALL_MESSAGES itself switches the mode off, here for both tables at once.
  sc.ssc_DelMsg(w, MSG_BEFORE_AFTER, ALL_MESSAGES);
  EXPECT_EQ(raised(kAsk), 0u);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(CSubclassTest, ThirtyThirdMessageOverflowsOneTableAndTheOtherStillTakesIt) {
  HWND w = Window();
  Recorder rec;
  CSubclass sc(&rec);
  ASSERT_TRUE(sc.ssc_Subclass(w));
  // Fills the before table to its 32 entries, WM_APP + 100 to WM_APP + 131, without touching the
  // after table.
  for (UINT i = 0; i < 32; ++i) sc.ssc_AddMsg(w, WM_APP + 100 + i, MSG_BEFORE);
  EXPECT_TRUE(LogLines().empty());
  const UINT extra = WM_APP + 200;
  // The call covers both phases: the full before table refuses the message and logs one line,
  // while the empty after table accepts it. That is why only an after event follows.
  sc.ssc_AddMsg(w, extra, MSG_BEFORE_AFTER);
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "CSubclass.zAddMsg: Message table overflow. Either increase the value of Const "
                            "MSG_ENTRIES or use ALL_MESSAGES instead of specific message values"});
  SendMessageA(w, extra, 0, 0);
  const auto ev = rec.Of(extra);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_FALSE(ev[0].before);
  // A freed word takes the next message without overflow.
  ClearLog();
  // WM_APP + 110 is one of the 32 added in the loop, so this opens exactly one place in the before
  // table.
  sc.ssc_DelMsg(w, MSG_BEFORE, WM_APP + 110);
  sc.ssc_AddMsg(w, extra, MSG_BEFORE);
  EXPECT_TRUE(LogLines().empty());
  rec.events.clear();
  SendMessageA(w, extra, 0, 0);
  // One event is from the reused place in the before table, the other from the after entry that
  // was accepted during the overflow.
  EXPECT_EQ(rec.Of(extra).size(), 2u);
}

TEST_F(CSubclassTest, SecondSubclassOfTheSameWindowFailsAndKeepsTheFirst) {
  HWND w = Window();
  Recorder rec;
  CSubclass sc(&rec);
  ASSERT_TRUE(sc.ssc_Subclass(w, 1));
  sc.ssc_AddMsg(w, kAsk, MSG_BEFORE_AFTER);
  // The refused call must not overwrite the user value either: the events below still carry 1, not
  // 2. Two events rather than four show that no second hook was stacked.
  EXPECT_FALSE(sc.ssc_Subclass(w, 2));
  EXPECT_EQ(LogLines(),
            std::vector<std::string>{"CSubclass.ssc_Subclass: Window handle is already subclassed"});
  EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), kOwnResult);
  const auto ev = rec.Of(kAsk);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].userIn, 1);
  EXPECT_EQ(OwnCount(w, kAsk), 1u);
}

TEST_F(CSubclassTest, SubclassFailuresAreLoggedAndChangeNothing) {
  // Keeps the number of a window that no longer exists, to test a handle that is not null but
  // invalid.
  HWND dead = CreateTestWindow();
  DestroyWindow(dead);
  HWND w = Window();
  Recorder rec;
  struct Case {
    const char* name;
    HWND hwnd;
    bool withHandler;
    int ordinal;
    const char* line;
  };
  std::vector<Case> cases = {
      {"no handle", nullptr, true, 1, "CSubclass.ssc_Subclass: Invalid window handle"},
      {"destroyed window", dead, true, 1, "CSubclass.ssc_Subclass: Invalid window handle"},
      {"no handler", w, false, 1, "CSubclass.ssc_Subclass: Callback method not found"},
      {"other ordinal", w, true, 2, "CSubclass.ssc_Subclass: Callback method not found"},
  };
  // The desktop window serves as a window of another process, so its case joins the list only when
  // its owner really differs from this process.
  DWORD desktopProcess = 0;
  GetWindowThreadProcessId(GetDesktopWindow(), &desktopProcess);
  if (desktopProcess != GetCurrentProcessId())
    cases.push_back({"window of another process", GetDesktopWindow(), true, 1,
                     "CSubclass.ssc_Subclass: Window handle belongs to another process"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    CSubclass sc(c.withHandler ? &rec : nullptr);
    EXPECT_FALSE(sc.ssc_Subclass(c.hwnd, 0, c.ordinal));
    // An exact comparison: each refusal logs one line, and the first check that fails is the only
    // one reported.
    EXPECT_EQ(LogLines(), std::vector<std::string>{c.line});
    // Checked in every case, including those that pass another handle, so that a failed call is
    // seen to leave w alone.
    EXPECT_EQ(ProcOf(w), OwnProc(w));
    EXPECT_EQ(LiveHookRecords(), m_hooks0);
  }
}

TEST_F(CSubclassTest, OperationsOnWindowsNotSubclassedDoNothingAndLog) {
  HWND w = Window();
  HWND other = Window();
  Recorder rec;
  CSubclass sc(&rec);
  // What a lookup logs depends on the object's state: this line before the first ssc_Subclass and
  // after ssc_Terminate, a different one for an unknown window while others are hooked, and
  // nothing once the last window has been given up.
  const std::string noRegistry = "CSubclass.zMap_VFunction: Thunk hasn't been initialized";
  sc.ssc_AddMsg(w, kAsk);
  EXPECT_EQ(sc.zGet_lParamUser(w), 0);
  EXPECT_EQ(sc.ssc_CallOrigWndProc(w, kAsk, 0, 0), 0);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{noRegistry, noRegistry, noRegistry}));

  ASSERT_TRUE(sc.ssc_Subclass(w, 5));
  ClearLog();
  // The two blanks after "for" belong to the logged text and must stay, since the lines are
  // compared exactly.
  const std::string absent = "CSubclass.zMap_VFunction: Thunk type for  does not exist";
  sc.ssc_AddMsg(other, kAsk);
  sc.zSet_lParamUser(other, 9);
  EXPECT_EQ(sc.zGet_lParamUser(other), 0);
  sc.ssc_UnSubclass(other);  // silent
  // Four calls but three lines: the add, the set and the get each log, the unsubclassing does not.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{absent, absent, absent}));
  EXPECT_EQ(sc.zGet_lParamUser(w), 5);
  EXPECT_EQ(ProcOf(other), OwnProc(other));

  // Once the object forgot every window, lookups give nothing without a log.
  sc.ssc_UnSubclass(w);
  ClearLog();
  EXPECT_EQ(sc.zGet_lParamUser(w), 0);
  EXPECT_TRUE(LogLines().empty());
  // After ssc_Terminate the registry is gone again.
  sc.ssc_Terminate();
  EXPECT_EQ(sc.zGet_lParamUser(w), 0);
  EXPECT_EQ(LogLines(), std::vector<std::string>{noRegistry});
}

TEST_F(CSubclassTest, UserValueAndTheOriginalProcedure) {
  HWND w = Window();
  Recorder rec;
  // The user value comes by reference, so the increment is stored in the hook. It goes from 100 to
  // 101 with the first message, is set to 500, and goes to 501 with the second.
  rec.action = [&](const Event& e, bool&, LRESULT&, LONG_PTR& user) {
    if (e.msg == kAsk && e.before) user += 1;
  };
  CSubclass sc(&rec);
  ASSERT_TRUE(sc.ssc_Subclass(w, 100));
  sc.ssc_AddMsg(w, kAsk, MSG_BEFORE_AFTER);
  SendMessageA(w, kAsk, 0, 0);
  EXPECT_EQ(sc.zGet_lParamUser(w), 101);
  sc.zSet_lParamUser(w, 500);
  SendMessageA(w, kAsk, 0, 0);
  const auto ev = rec.Of(kAsk);
  ASSERT_EQ(ev.size(), 4u);
  // Events 0 and 1 belong to the first message, 2 and 3 to the second.
  EXPECT_EQ(ev[2].userIn, 500);
  EXPECT_EQ(ev[3].userIn, 501);  // the after phase sees what the before phase wrote
  // The original procedure is called directly: the window answers, no event.
  rec.events.clear();
  g_own.clear();
  EXPECT_EQ(sc.ssc_CallOrigWndProc(w, kAsk, 0, 0), kOwnResult);
  EXPECT_EQ(OwnCount(w, kAsk), 1u);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(CSubclassTest, UnicodeIsUsedOnlyWhenAskedForAndTheWindowIsUnicode) {
  struct Case {
    const char* name;
    bool unicodeWindow;
    bool ask;
    bool chosen;
  };
  const Case cases[] = {
      {"ansi window, asked", false, true, false},
      {"unicode window, asked", true, true, true},
      {"unicode window, not asked", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = Window(c.unicodeWindow);
    // The text as the hook receives it tells which functions the record uses.
    struct TextPeek : ISubclassEvents {
      bool wide = false;
      void WindowProc(bool bBefore, bool&, LRESULT&, HWND, UINT uMsg, WPARAM, LPARAM lParam,
                      LONG_PTR&) override {
        // Wide "ab" is the bytes 'a', 0, 'b', 0, while the ANSI text has 'b' in second place. The
        // text therefore needs at least two characters for this test to tell them apart.
        if (bBefore && uMsg == WM_SETTEXT) wide = reinterpret_cast<const char*>(lParam)[1] == 0;
      }
    } peek;
    CSubclass sc(&peek);
    // Goes in as the request and comes back as the choice, so it has to be a variable and is read
    // again after the call.
    bool unicode = c.ask;
    ASSERT_TRUE(sc.ssc_Subclass(w, 0, 1, true, unicode));
    EXPECT_EQ(unicode, c.chosen);
    sc.ssc_AddMsg(w, WM_SETTEXT);
    // Sent wide in every case: Windows converts the text when the receiving procedure is an ANSI
    // one, so what the hook sees shows how it was installed.
    SendMessageW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"ab"));
    EXPECT_EQ(peek.wide, c.chosen);
    wchar_t text[8] = {};
    GetWindowTextW(w, text, 8);
    EXPECT_EQ(std::wstring(text), L"ab");
    sc.ssc_UnSubclass(w);
    EXPECT_EQ(ProcOf(w), OwnProc(w));
  }
}

TEST_F(CSubclassTest, UnsubclassingLeavesTheOwnProcedureAndFreesTheRecordAfterTheQuietPeriod) {
  HWND w = Window();
  Recorder rec;
  CSubclass sc(&rec);
  ASSERT_TRUE(sc.ssc_Subclass(w));
  sc.ssc_AddMsg(w, ALL_MESSAGES, MSG_BEFORE_AFTER);
  SendMessageA(w, kAsk, 0, 0);
  ASSERT_EQ(rec.Of(kAsk).size(), 2u);
  sc.ssc_UnSubclass(w);
  rec.events.clear();
  // The procedure is put back at once, with no message needed first; only the release of the
  // window's record is delayed.
  EXPECT_EQ(ProcOf(w), OwnProc(w));
  EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), kOwnResult);
  EXPECT_TRUE(rec.events.empty());
  // One call from before the unsubclassing and one from after it.
  EXPECT_EQ(OwnCount(w, kAsk), 2u);
  // The record waits for the quiet period before it goes.
  EXPECT_EQ(LiveWindowRecords(), m_windows0 + 1);
  // The hook record does not wait with the window record: it is gone as soon as the window is
  // unsubclassed.
  EXPECT_EQ(LiveHookRecords(), m_hooks0);
  EXPECT_TRUE(PumpUntil([&] { return LiveWindowRecords() == m_windows0; }, 2000));
  // The window can be subclassed again afterwards.
  ASSERT_TRUE(sc.ssc_Subclass(w));
  sc.ssc_AddMsg(w, kAsk);
  SendMessageA(w, kAsk, 0, 0);
  EXPECT_EQ(rec.Of(kAsk).size(), 1u);
}

TEST_F(CSubclassTest, DestroyingTheWindowReleasesItsRecordAndLaterLookupsGiveNothing) {
  HWND w = Window();
  HWND keep = Window();
  Recorder rec;
  CSubclass sc(&rec);
  ASSERT_TRUE(sc.ssc_Subclass(w, 7));
  ASSERT_TRUE(sc.ssc_Subclass(keep, 8));
  sc.ssc_AddMsg(w, WM_NCDESTROY, MSG_BEFORE_AFTER);
  sc.ssc_AddMsg(keep, kAsk);
  DestroyWindow(w);
  const auto ev = rec.Of(WM_NCDESTROY);
  // WM_NCDESTROY is the last message a window gets, and even there the after phase must still be
  // raised before the hook is let go.
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_TRUE(ev[0].before);
  EXPECT_FALSE(ev[1].before);
  EXPECT_EQ(OwnCount(w, WM_NCDESTROY), 1u);
  // Freed at once: a new window may get the same handle.
  EXPECT_EQ(LiveWindowRecords(), m_windows0 + 1);
  // The one record of each kind left belongs to keep. Nothing was pumped since DestroyWindow, so
  // there was no quiet period for w.
  EXPECT_EQ(LiveHookRecords(), m_hooks0 + 1);
  ClearLog();
  // The object still holds keep, so the lookup of w logs a line; with no window left it would give
  // 0 silently.
  EXPECT_EQ(sc.zGet_lParamUser(w), 0);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"CSubclass.zMap_VFunction: Thunk type for  does not exist"});
  EXPECT_EQ(sc.zGet_lParamUser(keep), 8);
  SendMessageA(keep, kAsk, 0, 0);
  EXPECT_EQ(rec.Of(kAsk).size(), 1u);
  // A new window (possibly with the old handle) is a window like any other.
  HWND next = Window();
  EXPECT_TRUE(sc.ssc_Subclass(next, 9));
  EXPECT_EQ(sc.zGet_lParamUser(next), 9);
}

TEST_F(CSubclassTest, DestroyingTheObjectUnsubclassesAllItsWindows) {
  HWND ws[3] = {Window(), Window(), Window()};
  Recorder rec;
  {
    CSubclass sc(&rec);
    for (HWND w : ws) {
      ASSERT_TRUE(sc.ssc_Subclass(w));
      sc.ssc_AddMsg(w, ALL_MESSAGES, MSG_BEFORE_AFTER);
    }
    EXPECT_EQ(LiveHookRecords(), m_hooks0 + 3);
  }
  // Read straight after the scope ends and without pumping: the destructor itself has to release
  // all three hooks.
  EXPECT_EQ(LiveHookRecords(), m_hooks0);
  rec.events.clear();
  for (HWND w : ws) {
    EXPECT_EQ(ProcOf(w), OwnProc(w));
    EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), kOwnResult);
  }
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(CSubclassTest, ClearedHandlerReleasesTheHookAtTheNextMessage) {
  struct Case {
    const char* name;
    bool apiWindow;
  };
  for (const Case& c : {Case{"plain window", false}, Case{"API window is destroyed", true}}) {
    SCOPED_TRACE(c.name);
    HWND w = Window();
    Recorder rec;
    CSubclass sc(&rec);
    bool unicode = false;
    ASSERT_TRUE(sc.ssc_Subclass(w, 0, 1, true, unicode, c.apiWindow));
    sc.ssc_AddMsg(w, ALL_MESSAGES, MSG_BEFORE_AFTER);
    // Clearing the handler releases nothing by itself. The hook finds out when the next message
    // arrives, lets that message reach the window, and then goes.
    sc.SetEvents(nullptr);
    g_own.clear();
    EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), kOwnResult);
    EXPECT_EQ(OwnCount(w, kAsk), 1u);
    EXPECT_TRUE(rec.events.empty());
    // For an API window the release also destroys the window, yet the sender still gets the 42 its
    // procedure returned.
    EXPECT_EQ(IsWindow(w) != FALSE, !c.apiWindow);
    if (!c.apiWindow) {
      EXPECT_EQ(ProcOf(w), OwnProc(w));
    }
    EXPECT_EQ(LiveHookRecords(), m_hooks0);
  }
}

TEST_F(CSubclassTest, TrackMouseTrackingGivesOneMouseLeavePerRequest) {
  HWND w = Window();
  // A hidden window gets no mouse input, so it has to be shown, here without taking the
  // activation.
  ShowWindow(w, SW_SHOWNOACTIVATE);
  UpdateWindow(w);
  Recorder rec;
  CSubclass sc(&rec);
  ASSERT_TRUE(sc.ssc_Subclass(w));
  sc.ssc_AddMsg(w, WM_MOUSELEAVE);
  auto leaves = [&] { return rec.Of(WM_MOUSELEAVE).size(); };
  // Each round: the cursor enters, a request is made (or not), the cursor leaves.
  const bool requests[] = {true, false, true};
  std::size_t expected = 0;
  for (bool request : requests) {
    SCOPED_TRACE(request ? "with a request" : "without a request");
    // The window covers 10 to 110 across and 10 to 90 down, so (50, 50) is inside it and (600,
    // 600) outside.
    SetCursorPos(50, 50);
    ASSERT_TRUE(test::PumpUntilPostedRuns());  // the move in has been handled
    if (request) sc.TrackMouseTracking(w);
    SetCursorPos(600, 600);
    // Adds 1 or 0, so the totals after the three rounds are 1, 1 and 2. A request that outlived
    // its leave would make the second total 2.
    expected += request;
    if (request) {
      EXPECT_TRUE(PumpUntil([&] { return leaves() >= expected; }, 2000));
    }
    // The system looks for a tracked pointer's leave on a timer of its own:
    // a time for it to have looked, whether or not a leave was asked for.
    Pump(300);
    EXPECT_EQ(leaves(), expected);
  }
}

TEST_F(CSubclassTest, ReentrantDispatchUnwindsAndOnlyTheOutermostPutsTheProcedureBack) {
  HWND w = Window();
  Recorder rec;
  CSubclass sc(&rec);
  const UINT inner = WM_APP + 2;
  LONG_PTR procInOuterOwn = 0;
  std::size_t hooksInOuterOwn = 0;
  // The order is: kAsk before, inner before with the unsubclassing, inner in the window, then kAsk
  // in the window. Both after phases are dropped because the hook is released by then.
  rec.action = [&](const Event& e, bool&, LRESULT&, LONG_PTR&) {
    if (e.msg == kAsk && e.before) {
      EXPECT_EQ(SendMessageA(w, inner, 0, 0), 0);
    }
    if (e.msg == inner && e.before) sc.ssc_UnSubclass(w);  // while two dispatches are on the stack
  };
  g_onOwnAsk = [&](HWND, WPARAM) {
    // Sampled from inside the window's procedure, the one moment when the outer dispatch is still
    // running and the hook is already released.
    procInOuterOwn = ProcOf(w);
    hooksInOuterOwn = LiveHookRecords();
  };
  ASSERT_TRUE(sc.ssc_Subclass(w));
  sc.ssc_AddMsg(w, ALL_MESSAGES, MSG_BEFORE_AFTER);
  EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), kOwnResult);
  // Inner: before raised, then released, so no after phase; outer: no after phase.
  EXPECT_EQ(rec.Of(inner).size(), 1u);
  EXPECT_EQ(rec.Of(kAsk).size(), 1u);
  EXPECT_EQ(OwnCount(w, inner), 1u);
  EXPECT_EQ(OwnCount(w, kAsk), 1u);
  EXPECT_NE(procInOuterOwn, OwnProc(w));     // the outer dispatch still ran through the record
  EXPECT_EQ(hooksInOuterOwn, m_hooks0 + 1);  // and its hook was not freed under it
  // No pumping comes before these checks: the procedure and the hook record have to be settled by
  // the time the outer SendMessageA returns.
  EXPECT_EQ(ProcOf(w), OwnProc(w));
  EXPECT_EQ(LiveHookRecords(), m_hooks0);
}

TEST_F(CSubclassTest, HandlerMayDestroyItsObjectOrItsWindow) {
  HWND w = Window();
  Recorder rec;
  auto sc = std::make_unique<CSubclass>(&rec);
  rec.action = [&](const Event& e, bool&, LRESULT&, LONG_PTR&) {
    // Destroys the object whose dispatch is calling this handler. The message must still reach the
    // window and return its 42.
    if (e.msg == kAsk && e.before) sc.reset();
  };
  ASSERT_TRUE(sc->ssc_Subclass(w));
  sc->ssc_AddMsg(w, ALL_MESSAGES, MSG_BEFORE_AFTER);
  EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), kOwnResult);
  EXPECT_EQ(sc, nullptr);
  EXPECT_EQ(ProcOf(w), OwnProc(w));
  // Also needed for the count at the end of the test, which expects exactly m_windows0 and would
  // see this record if it were still waiting.
  EXPECT_TRUE(PumpUntil([&] { return LiveWindowRecords() == m_windows0; }, 2000));

  HWND v = Window();
  Recorder rec2;
  CSubclass sc2(&rec2);
  rec2.action = [&](const Event& e, bool&, LRESULT&, LONG_PTR&) {
    // The WM_NCDESTROY dispatch runs nested inside the before phase of kAsk, so its two events are
    // complete before kAsk continues.
    if (e.msg == kAsk && e.before) DestroyWindow(v);
  };
  ASSERT_TRUE(sc2.ssc_Subclass(v));
  sc2.ssc_AddMsg(v, ALL_MESSAGES, MSG_BEFORE_AFTER);
  SendMessageA(v, kAsk, 0, 0);
  EXPECT_FALSE(IsWindow(v));
  EXPECT_EQ(rec2.Of(WM_NCDESTROY).size(), 2u);
  EXPECT_TRUE(rec2.Of(kAsk).size() == 1u);  // released by WM_NCDESTROY before its after phase
  EXPECT_EQ(LiveWindowRecords(), m_windows0);
}

// A hook of its own on w that hears msg in the given phases.
std::unique_ptr<CSubclass> HookOf(HWND w, Recorder& rec, UINT msg, int when) {
  // Each hook gets its own object because one CSubclass refuses the same window twice. The caller
  // owns the result, and the recorder must outlive it.
  auto sc = std::make_unique<CSubclass>(&rec);
  EXPECT_TRUE(sc->ssc_Subclass(w));
  sc->ssc_AddMsg(w, static_cast<std::int32_t>(msg), when);
  return sc;
}

TEST_F(CSubclassTest, AnExceptionFromAHookIsLoggedAndTheMessageGoesOnAsIfUnhandled) {
  struct Case {
    const char* name;
    bool throwBefore;  // else in the after phase
    std::size_t innerEvents;
  };
  const Case cases[] = {
      {"before: the inner hook and the window still run", true, 1},
      {"after: the window's own result stands", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    g_own.clear();
    HWND w = Window();
    Recorder inner;
    auto innerSc = HookOf(w, inner, kAsk, MSG_BEFORE);
    Recorder outer;
    outer.action = [&](const Event& e, bool& bHandled, LRESULT& lReturn, LONG_PTR&) {
      // wParam 1 marks the message that fails; the later one with wParam 2 passes through the same
      // hook without throwing.
      if (e.msg != kAsk || e.before != c.throwBefore || e.wParam != 1) return;
      bHandled = true;  // undone: a hook that throws has handled nothing
      lReturn = 99;
      throw std::runtime_error("hook failed");
    };
    auto outerSc = HookOf(w, outer, kAsk, MSG_BEFORE_AFTER);

    // Neither the 99 nor the handled flag set before the throw may survive, so both cases end with
    // the window's 42.
    EXPECT_EQ(SendMessageA(w, kAsk, 1, 0), kOwnResult);
    EXPECT_EQ(OwnCount(w, kAsk), 1u);
    EXPECT_EQ(inner.Of(kAsk).size(), c.innerEvents);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"CSubclass.WindowProc: hook failed"}));

    // The chain still works, and both hooks come off in any order.
    EXPECT_EQ(SendMessageA(w, kAsk, 2, 0), kOwnResult);
    // Two events for each message: the recorder stores an event before its action throws, and the
    // after phase is raised even when the before phase failed.
    EXPECT_EQ(outer.Of(kAsk).size(), 4u);
    EXPECT_EQ(inner.Of(kAsk).size(), c.innerEvents + 1);
    outerSc->ssc_UnSubclass(w);
    outerSc.reset();
    innerSc->ssc_UnSubclass(w);
    EXPECT_EQ(ProcOf(w), OwnProc(w));
    EXPECT_EQ(LiveHookRecords(), m_hooks0);
    EXPECT_TRUE(PumpUntil([&] { return LiveWindowRecords() == m_windows0; }, 2000))
        << "no dispatch is left counted on the record";
    // Still the single line of the first message: the second send and both removals logged
    // nothing.
    EXPECT_EQ(LogLines().size(), 1u);
  }
}

TEST_F(CSubclassTest, AHookThatFailsOnACloseRequestKeepsTheWindowAndAsksNothingElse) {
  const struct {
    const char* name;
    UINT msg;
    WPARAM wParam;
  } cases[] = {
      {"WM_CLOSE", WM_CLOSE, 0},
      {"the system close command", WM_SYSCOMMAND, SC_CLOSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    g_own.clear();
    HWND w = Window();
    Recorder inner;
    const auto innerSc = HookOf(w, inner, c.msg, MSG_BEFORE);
    Recorder outer;
    // Unlike other messages, a close request must stop when a hook fails: DefWindowProc answers
    // WM_CLOSE by destroying the window, and SC_CLOSE leads to WM_CLOSE.
    outer.action = [](const Event&, bool&, LRESULT&, LONG_PTR&) { throw std::runtime_error("close failed"); };
    const auto outerSc = HookOf(w, outer, c.msg, MSG_BEFORE);

    // DefWindowProc would return 0 here too, so it is the checks below that show the message was
    // stopped before the inner hook and the window.
    EXPECT_EQ(SendMessageA(w, c.msg, c.wParam, 0), 0);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(OwnCount(w, c.msg), 0u);
    EXPECT_TRUE(inner.Of(c.msg).empty());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"CSubclass.WindowProc: close failed"}));
  }
}

}  // namespace
}  // namespace brek::win32::subclass_test
