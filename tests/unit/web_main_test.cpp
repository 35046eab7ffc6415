/*
 * Runs the main window against fakes that journal what it asks of forms, screen, menus and
 * dialogs, then checks start-up, maximise and restore, layout, closing, tabs and menu commands.
 * Tests call the event handlers directly, as the controls would. Closing takes two stages: a
 * handler queues the request, and f.extras.RunPosted() carries it out, opening the dialog if
 * leaving is not yet confirmed. A test that expects the dialog must therefore set
 * f.extras.onModal, which answers it, before it runs the queue.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/public_data.h"
#include "fakes/fake_main_parts.h"
#include "mainwindow/web_main_frm.h"
#include "tabstrip/tab_item.h"

namespace brek {
namespace {

using test::AsForm;

// Holds the fakes and one main window built on them. f is declared before main, so the window is
// destroyed first, while the fakes it was given still exist. The version is set before the window
// is built because the menu caption shows it. The constructor does not load the window; a test
// does that with Load() or through SetURL().
class WebMainTest : public ::testing::Test {
 protected:
  WebMainTest() {
    f.app.version = {1, 0, 12};
    main = std::make_unique<WebMainFrm>(f.Ports(), f.Hooks());
  }
  // Looks the form up by handle on each call, so the window must have been loaded first.
  test::RecordingForm& Form() { return *AsForm(main->hWnd()); }
  // The journal of the main window's form from its creation on.
  std::vector<std::string> FormJournal() {
    // The prefix "form0 " is six characters long, which is what substr drops: "form0 create"
    // becomes "create".
    std::vector<std::string> out;
    // The window's own steps; its children are checked by their places.
    for (const std::string& line : f.forms.journal)
      if (line.rfind("form0 ", 0) == 0 && line.rfind("form0 picture", 0) != 0 && line != "form0 panel")
        out.push_back(line.substr(6));
    return out;
  }

  test::MainFixture f;
  std::unique_ptr<WebMainFrm> main;
};

// The centred rectangle the window remembers for its restore lies on the
// primary monitor, wherever that monitor lies, and follows the screen's
// twips per pixel.
TEST(WebMainCentring, TheWindowIsCentredOnThePrimaryMonitor) {
  // The spare width is halved in whole twips before it becomes pixels, and this decides the
  // rounding. At 15 twips, 3705 / 2 gives 1852 and 1852 / 15 = 123.47, so 123; keeping the half
  // would give 123.5 and round to 124. The monitor's origin is added in pixels: 1280 + 122 = 1402,
  // and -1920 + 442 = -1478.
  struct Case {
    Rect screen;
    double tpp;
    const char* move;
  } cases[] = {
      {{0, 0, 1280, 1024}, 15, "move 122,192"},
      {{1280, 0, 2560, 1024}, 15, "move 1402,192"},  // right of a second monitor
      {{-1920, 200, 0, 1280}, 15, "move -1478,420"},
      // 247 pixels to spare: (3705 / 2) / 15 is 123.47, (2964 / 2) / 12 is
      // 123.5, taken to the even 124.
      {{0, 0, 1283, 1024}, 15, "move 123,192"},
      {{0, 0, 1283, 1024}, 12, "move 124,192"},
  };
  for (const Case& c : cases) {
    test::MainFixture f;
    // The screen has to be described before Load(), which computes the centred place from it.
    f.screen.screen = c.screen;
    f.screen.tppX = f.screen.tppY = c.tpp;
    WebMainFrm main(f.Ports(), f.Hooks());
    main.Load();
    int moves = 0;
    for (const std::string& line : f.forms.journal)
      if (line == std::string("form0 ") + c.move) ++moves;
    EXPECT_EQ(moves, 1) << c.move;
  }
}

TEST_F(WebMainTest, StartUpRunsItsStepsInOrder) {
  main->Load();
  const auto journal = FormJournal();
  const std::vector<std::string> expected = {
      "create",       "small icon 16", "big icon 32", "caption " + std::string(ClientCaption),
      "move 122,192",  // centred: (19200 - 15540) / 2 and (15360 - 9585) / 2 twips
  };
  // Stops the test if the journal is shorter than the expected steps, since the range built next
  // would otherwise run past its end. Later entries are allowed; only the beginning is compared.
  ASSERT_GE(journal.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + expected.size()), expected);
  EXPECT_EQ(f.hooks, (std::vector<std::string>{"notify " + std::string(ClientCaption), "hook"}));
  EXPECT_EQ(Form().icons[false].first, "/tmp/brek2.ico");
  EXPECT_EQ(f.frames.styled, 1);
  EXPECT_EQ(main->WebBForm()->Caption(), std::string(GameTitle));
  EXPECT_TRUE(main->WebBForm()->HasLogo());
  const auto& menu = main->appmenu();
  std::vector<std::string> captions;
  captions.reserve(menu.size());
  for (const auto& item : menu) captions.push_back(item.caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"刷新(F5)", "隐藏/恢复(F10)", "清除缓存", "-", "更新",
                                                "版本号:1.0.12", "退出"}));
  EXPECT_EQ(f.pictures.loads,
            (std::vector<std::string>{"BITMAP 203", "PNG 204", "BITMAP 203", "PNG 205", "BITMAP 103",
                                      "BITMAP 102", "BITMAP 101", "BITMAP 104"}));
  EXPECT_EQ(main->WebuTab()->hContainerWnd(), main->pCnt()->Handle());
  EXPECT_TRUE(main->WebuTab()->RedrawEnabled());
  EXPECT_EQ(f.extras.children[main->PicLogo()->Handle()]->bitmap, 105);
  EXPECT_EQ(main->WebuTab()->TabStyle(), 1);
  EXPECT_EQ(main->WebuTab()->TabLeftSize(), 10);
}

TEST_F(WebMainTest, AfterStartUpTheWindowFillsTheWorkAreaShowingTheRestoreFace) {
  main->Load();
  EXPECT_EQ(Form().bounds, (Rect{0, 0, 1280, 984}));
  EXPECT_TRUE(main->objStyle()->IsMaximised());
  EXPECT_TRUE(main->Button(MainControl::web_minmax)->Value());
  EXPECT_EQ(main->WebBForm()->frmHwnd(), 0u) << "a maximised window is not dragged";
  // Laid out at the maximised size: the outline is one pixel beyond it.
  ASSERT_FALSE(f.extras.regions.empty());
  const test::RegionCall& r = f.extras.regions.back();
  EXPECT_EQ(r.window, main->hWnd());
  EXPECT_EQ(r.right, 1281);
  EXPECT_EQ(r.bottom, 985);
  EXPECT_EQ(r.ew, 6);
  EXPECT_EQ(r.eh, 6);
}

TEST_F(WebMainTest, RestoreReturnsToTheCentredDesignRectangleAndAllowsDragging) {
  main->Load();
  // A real click changes the button's value before its handler runs. Calling the handler directly
  // skips that, so the value is set by hand.
  main->Button(MainControl::web_minmax)->Value(false);  // the click flips it first
  main->web_minmax_Click();
  EXPECT_EQ(Form().bounds, (Rect{122, 192, 122 + 1036, 192 + 639}));
  EXPECT_EQ(main->WebBForm()->frmHwnd(), main->hWnd());
  // Called without changing the value first, and the window must still go back to the work area.
  main->web_minmax_Click();
  EXPECT_EQ(Form().bounds, (Rect{0, 0, 1280, 984}));
  EXPECT_EQ(main->WebBForm()->frmHwnd(), 0u);
}

TEST_F(WebMainTest, TheButtonsAreNamedByWhatTheyDoAndTheMaximiseButtonByItsNextStep) {
  main->Load();
  const struct {
    MainControl control;
    const char* name;
  } names[] = {{MainControl::web_min, "最小化"},
               {MainControl::web_minmax, "还原"},
               {MainControl::web_close, "关闭"},
               {MainControl::web_tool, "菜单"},
               {MainControl::OtherUserBtn, "登录其他帐号"},
               {MainControl::GameSpaceBtn, "游戏官网"}};
  for (const auto& n : names) EXPECT_EQ(main->Button(n.control)->AccessibleName(), n.name);
  main->Button(MainControl::web_minmax)->Value(false);
  main->web_minmax_Click();
  EXPECT_EQ(main->Button(MainControl::web_minmax)->AccessibleName(), "最大化") << "restored";
  main->web_minmax_Click();
  EXPECT_EQ(main->Button(MainControl::web_minmax)->AccessibleName(), "还原");
}

TEST_F(WebMainTest, EveryResizeLaysOutTheControlsButNotWhileMinimised) {
  main->Load();
  Form().bounds = {0, 0, 1036, 639};
  f.extras.Resized(main->hWnd());
  // 1036 pixels at 15 twips are 15540 twips, the width the expected places start from.
  EXPECT_EQ(main->Button(MainControl::web_close)->Position().x, 15540 - 730);
  EXPECT_EQ(main->Button(MainControl::OtherUserBtn)->Position().x, 15540 - 4850);
  EXPECT_EQ(main->WebBForm()->SizeTwips().cx, 15540);
  const int strip = f.tabStrips.last->host.stripHeight;
  // The strip's height is taken from the strip itself, not fixed here. The page area starts below
  // it and ends 4 pixels above the window's bottom; its width is (15540 - 120) / 15 = 1028.
  EXPECT_EQ(main->pCnt()->ClientSize(), (Size{1028, 639 - strip - 4}));
  EXPECT_EQ(f.extras.children[main->pCnt()->Handle()]->bounds.top, strip);
  EXPECT_EQ(f.tabStrips.last->bounds.left, 153);  // 2300 twips
  EXPECT_EQ(f.tabStrips.last->bounds.Width(), (15540 - 6900) / 15);
  // The placeholder browser reaches 2 pixels beyond its pane.
  const Size pane = main->Picture1()->ClientSize();
  EXPECT_EQ(static_cast<test::FakeBrowser*>(main->WebBrowser1())->bounds,
            (Rect{-2, -2, pane.cx + 2, pane.cy + 2}));

  // A layout adds a region call, so an unchanged count shows that none ran. Laid out at 160
  // pixels, the close button would have moved to 2400 - 730 = 1670.
  const std::size_t regions = f.extras.regions.size();
  Form().minimized = true;
  Form().bounds = {0, 0, 160, 30};
  f.extras.Resized(main->hWnd());
  EXPECT_EQ(f.extras.regions.size(), regions);
  EXPECT_EQ(main->Button(MainControl::web_close)->Position().x, 15540 - 730);
}

TEST_F(WebMainTest, ClosingAsksAndCancelKeepsEverything) {
  main->SetURL("http://127.0.0.1:18732/game?u=1");
  int asked = 0;
  // The dialog's own handlers answer: cancel.
  f.extras.onModal = [&](WindowHandle) {
    ++asked;
    EXPECT_EQ(f.extras.modals.back().second, main->hWnd()) << "the main window takes no input meanwhile";
    // The dialog is the newest form; its cancel button is its last button.
    auto* dialogEvents = static_cast<MsgFrm*>(f.forms.forms.back()->events);
    dialogEvents->iButton2_Click();
  };
  main->web_close_Click();
  EXPECT_EQ(asked, 0) << "the sequence runs once the click has returned";
  f.extras.RunPosted();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(main->IsLoaded());
  EXPECT_FALSE(main->m_bExit);
  // Cancelling must leave the page's tab in place as well as the window.
  EXPECT_EQ(main->WebuTab()->TabItems().Count(), 1);
  // The next request asks again.
  main->web_close_Click();
  f.extras.RunPosted();
  EXPECT_EQ(asked, 2);
}

TEST_F(WebMainTest, ConfirmUnloadsHooksThenPagesThenTheFrame) {
  main->SetURL("http://127.0.0.1:18732/game?u=1");
  f.extras.onModal = [&](WindowHandle) {
    static_cast<MsgFrm*>(f.forms.forms.back()->events)->iButton1_Click();
  };
  main->web_close_Click();
  f.extras.RunPosted();
  EXPECT_FALSE(main->IsLoaded());
  EXPECT_TRUE(main->m_bExit);
  EXPECT_EQ(f.hooks.back(), "unhook");
  // The page's form went before the main window's.
  const auto& j = f.forms.journal;
  const auto page = std::find(j.begin(), j.end(), "form1 destroy");
  const auto window = std::find(j.begin(), j.end(), "form0 destroy");
  // Both entries must exist before they are compared: if the window's were missing, its iterator
  // would be end() and the order check would still pass.
  ASSERT_NE(page, j.end());
  ASSERT_NE(window, j.end());
  EXPECT_LT(page, window);
}

TEST_F(WebMainTest, WithLeavingConfirmedClosingAsksNothing) {
  main->Load();
  // Set in advance, this flag makes the queued close skip the dialog and unload at once.
  main->m_bExit = true;
  main->web_close_Click();
  f.extras.RunPosted();
  EXPECT_TRUE(f.extras.modals.empty());
  EXPECT_FALSE(main->IsLoaded());
}

TEST_F(WebMainTest, AConfirmedCloseFromTheUpdateCommandAsksNothing) {
  main->Load();
  main->CloseConfirmed();
  EXPECT_TRUE(main->IsLoaded()) << "not inside the command's own event";
  f.extras.RunPosted();
  EXPECT_TRUE(f.extras.modals.empty());
  EXPECT_FALSE(main->IsLoaded());
}

TEST_F(WebMainTest, TheSystemCloseCommandAndTheWindowsOwnCloseAskOnlyOnce) {
  main->Load();
  int asked = 0;
  f.extras.onModal = [&](WindowHandle) {
    ++asked;
    static_cast<MsgFrm*>(f.forms.forms.back()->events)->closebtn_Click();
  };
  // The frame object reports the command and keeps it from the window.
  EXPECT_TRUE(main->objStyle()->OnSystemClose());
  // Were a close to reach the window as well, it would be the same request.
  bool cancel = false;
  // The system command above has already queued a request. This call must refuse the close for now
  // and join that request, so that a single dialog appears.
  main->OnQueryClose(cancel);
  EXPECT_TRUE(cancel);
  f.extras.RunPosted();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(main->IsLoaded());
}

TEST_F(WebMainTest, ARequestWhileTheDialogIsOpenDoesNotAskAgain) {
  main->Load();
  int asked = 0;
  f.extras.onModal = [&](WindowHandle) {
    ++asked;
    main->web_close_Click();  // e.g. the tray menu's exit meanwhile
    // Runs the second request while the first dialog is still open. Another dialog would enter
    // this handler again and raise the count.
    f.extras.RunPosted();
    static_cast<MsgFrm*>(f.forms.forms.back()->events)->iButton2_Click();
  };
  main->web_close_Click();
  f.extras.RunPosted();
  EXPECT_EQ(asked, 1);
}

TEST_F(WebMainTest, ClosingOneOfTwoTabsAsksNothingAndTheLastClosesTheWindow) {
  main->SetURL("http://127.0.0.1:18732/game?u=1");
  main->SetURL("http://127.0.0.1:18732/game?u=2");
  bool cancel = false;
  // The strip asks before it removes a tab, and cancel carries the answer. With two tabs the
  // removal is allowed and no close is queued.
  main->WebuTab_OnItemColose(1, cancel);
  EXPECT_FALSE(cancel);
  EXPECT_TRUE(f.extras.posted.empty());
  // The handler only gives permission, so the test does the strip's part and removes the tab.
  main->WebuTab()->TabItems().Remove(1);
  ASSERT_EQ(main->WebuTab()->TabItems().Count(), 1);
  int asked = 0;
  f.extras.onModal = [&](WindowHandle) {
    ++asked;
    static_cast<MsgFrm*>(f.forms.forms.back()->events)->iButton2_Click();
  };
  // For the last tab the handler refuses the removal and queues the window's close instead, so
  // cancelling the dialog leaves the page untouched.
  main->WebuTab_OnItemColose(0, cancel);
  EXPECT_TRUE(cancel) << "the strip keeps the last tab";
  f.extras.RunPosted();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(main->WebuTab()->TabItems().Count(), 1);
}

TEST_F(WebMainTest, TheEmptyStripDragsTheWindowOnlyWhileRestored) {
  main->Load();
  // A reference, so the later checks see the current count. Index -1 in the presses below means
  // the empty part of the strip.
  const int& drags = test::AsForm(main->hWnd())->drags;
  main->WebuTab_OnMouseDown(-1, 1);
  EXPECT_EQ(drags, 0);
  main->Button(MainControl::web_minmax)->Value(false);
  main->web_minmax_Click();
  main->WebuTab_OnMouseDown(0, 1);
  EXPECT_EQ(drags, 0) << "a press on a tab";
  main->WebuTab_OnMouseDown(-1, 1);
  EXPECT_EQ(drags, 1);
  // Three presses gave three arrow calls, though only the last one started a drag.
  EXPECT_EQ(f.screen.arrowCalls, 3);
}

TEST_F(WebMainTest, HoveringATabShowsItsWholeCaptionAndTheEmptyPartNone) {
  main->SetURL("http://127.0.0.1:18732/a-rather-long-game-address");
  main->WebuTab_OnMouseHover(0);
  const WindowHandle strip = f.tabStrips.last->Handle();
  EXPECT_EQ(f.extras.toolTips[strip], "Gamehttp://127.0.0.1:18732/a-rather-long-game-address");
  main->WebuTab_OnMouseHover(-1);
  EXPECT_EQ(f.extras.toolTips[strip], "");
  // An index beyond the single tab is treated like the empty part.
  main->WebuTab_OnMouseHover(5);
  EXPECT_EQ(f.extras.toolTips[strip], "");
}

TEST_F(WebMainTest, MenuCommandsReachTheirTargets) {
  main->SetURL("http://127.0.0.1:18732/game");
  main->Show();
  // The fake menu returns this choice, so the click both opens the menu and runs the update
  // command. The other commands are sent straight to appmenu_Click.
  f.extras.menuAnswer = kMenuUpdate;
  main->web_tool_Click();
  ASSERT_EQ(f.extras.menus.size(), 1u);
  EXPECT_EQ(f.extras.menus[0].size(), 7u);
  main->appmenu_Click(kMenuClearCache);
  ASSERT_EQ(f.app.messageBoxes.size(), 1u);
  EXPECT_EQ(f.app.messageBoxes[0].text, "缓存已清理完毕！");
  EXPECT_EQ(f.app.messageBoxes[0].title, "缓存清理");
  // One command does both: it hides a visible window and shows a hidden one, which is why Show()
  // comes first.
  main->appmenu_Click(kMenuHideRestore);
  EXPECT_FALSE(Form().visible);
  main->appmenu_Click(kMenuHideRestore);
  EXPECT_TRUE(Form().visible);
  main->GameSpaceBtn_Click();
  ASSERT_EQ(f.app.shellOpens.size(), 1u);
  EXPECT_EQ(f.app.shellOpens[0].first, std::string(GameSiteURL));
  main->OtherUserBtn_Click();
  main->appmenu_Click(kMenuRefresh);  // the selected page reloads
  auto* page = static_cast<test::FakeBrowser*>(
      std::static_pointer_cast<WebUrl>(main->WebuTab()->TabItems().Item(0)->Form())->wb());
  EXPECT_EQ(page->refreshes, 1);
  // The whole list is compared, so the two start-up entries come first and a command that ran
  // twice would show.
  EXPECT_EQ(f.hooks, (std::vector<std::string>{"notify " + std::string(ClientCaption), "hook", "update",
                                               "clear cache", "login"}));
  main->web_min_Click();
  EXPECT_TRUE(Form().minimized);
}

TEST_F(WebMainTest, ACloseStillQueuedWhenTheWindowObjectGoesDoesNothing) {
  main->Load();
  main->web_close_Click();
  // The queue belongs to the fixture and outlives the window, so a request left in it must not
  // reach the destroyed object.
  main.reset();
  f.extras.RunPosted();
  EXPECT_TRUE(f.extras.modals.empty());
}

TEST(VersionCaption, JoinsTheNumbersWithDots) {
  // Numbers are written without padding, and a final zero is kept.
  EXPECT_EQ(VersionCaption({1, 0, 12}), "版本号:1.0.12");
  EXPECT_EQ(VersionCaption({2, 10, 0}), "版本号:2.10.0");
}

}  // namespace
}  // namespace brek
