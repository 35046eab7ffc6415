// The notification icon, F10 and the icon's clicks, F5 and the link topic,
// on the main window over fakes of the system.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "app/public_data.h"
#include "fakes/fake_around.h"
#include "fakes/fake_main_parts.h"
#include "mainwindow/main_window_slot.h"
#include "mainwindow/mod_msg.h"
#include "mainwindow/trx_notify_icon.h"

namespace brek {
namespace {

// The slot's target and the hooks it fills hold its address.
static_assert(!std::is_copy_constructible_v<MainWindowSlot> && !std::is_move_constructible_v<MainWindowSlot>);
static_assert(!std::is_copy_assignable_v<MainWindowSlot> && !std::is_move_assignable_v<MainWindowSlot>);

using plat::NotifyIconOp;
using test::AsForm;

// The inner scope ends the icon's life before the last checks, so the destructor's Delete is among
// the five calls: one each for adding, showing the bubble, hiding it, modifying and releasing.
TEST(TrxNotifyIcon, FillsTheRecordAndRemovesTheIconWhenReleased) {
  test::FakeNotifyArea area;
  {
    TrxNotifyIcon icon(area);
    icon.AddNotifyIcon(0x42, "/tmp/brek2.ico", "Brekmoor客户端");
    ASSERT_EQ(area.calls.size(), 1u);
    const plat::NotifyIconData& d = area.calls[0].data;
    EXPECT_EQ(area.calls[0].op, NotifyIconOp::Add);
    EXPECT_EQ(d.window, 0x42u);
    EXPECT_EQ(d.id, 1000);
    EXPECT_EQ(d.flags, 23u);
    // ModMsg acts on callbacks carrying this same number, so the two classes must agree on 6242 or
    // clicks on the icon would go unanswered.
    EXPECT_EQ(d.callbackMessage, 6242);
    EXPECT_EQ(d.iconFile, "/tmp/brek2.ico");
    EXPECT_EQ(d.tip, "Brekmoor客户端");
    EXPECT_TRUE(d.info.empty());

    icon.ShowBubble("标题", "内容", eInfoFlags::Warning);
    EXPECT_EQ(area.calls.back().op, NotifyIconOp::Modify);
    EXPECT_EQ(area.calls.back().data.infoTitle, "标题");
    EXPECT_EQ(area.calls.back().data.info, "内容");
    EXPECT_EQ(area.calls.back().data.infoFlags, 2);
    EXPECT_EQ(area.calls.back().data.tip, "Brekmoor客户端");  // the kept record

    icon.HideBubble();
    EXPECT_TRUE(area.calls.back().data.info.empty());
    EXPECT_TRUE(area.calls.back().data.infoTitle.empty());

    // The call passes a window, an icon file and a tip but no callback number, so 6242 must come
    // from the kept record.
    icon.ModifyNotifyIcon(0x42, "", "other");
    EXPECT_EQ(area.calls.back().data.callbackMessage, 6242);
    EXPECT_EQ(area.calls.back().data.tip, "other");
  }
  ASSERT_EQ(area.calls.size(), 5u);
  EXPECT_EQ(area.calls.back().op, NotifyIconOp::Delete);
  EXPECT_EQ(area.calls.back().data.id, 1000);
}

TEST(TrxNotifyIcon, WithoutATrayHostNothingBreaksAndNeverAddedMeansNothingToDelete) {
  test::FakeNotifyArea area;
  // The area now refuses what it is asked. The Delete is still sent after a refused Add, because
  // it depends on AddNotifyIcon having been called and not on its success; an icon that was never
  // added sends nothing.
  area.answer = false;
  { TrxNotifyIcon unused(area); }
  EXPECT_TRUE(area.calls.empty());
  {
    TrxNotifyIcon icon(area);
    icon.AddNotifyIcon(1, "", "tip");
  }
  ASSERT_EQ(area.calls.size(), 2u);
  EXPECT_EQ(area.calls[1].op, NotifyIconOp::Delete);
}

// Turns ModMsg's calls into text. A call without a point logs "menu"; one with a point logs that
// too, such as "menu 300,20".
struct Recorder : ModMsgTarget {
  std::vector<std::string> log;
  void ToggleWindow() override { log.push_back("toggle"); }
  void ShowProgramMenu(std::optional<Point> at) override {
    log.push_back(at ? "menu " + std::to_string(at->x) + "," + std::to_string(at->y) : "menu");
  }
};

TEST(ModMsg, F10AndTheIconsButtonReleasesActAndEverythingElseIsLeftAlone) {
  test::FakeHotKeys keys;
  test::FakeMessageHooks hooks;
  test::FakeApp app;
  Recorder target;
  ModMsg mod(keys, hooks, target, app);
  mod.HookMainWindow(7);
  EXPECT_EQ(keys.journal, (std::vector<std::string>{"register 1000 0 121"}));

  // Hot key rows use key and callback rows use mouse. The last row has a matching key and mouse
  // number but kind Other and id 0, and must do nothing.
  struct Case {
    plat::HookedMessage::Kind kind;
    int id, key, mouse;
    const char* expect;  // nullptr: nothing
  } cases[] = {
      {plat::HookedMessage::Kind::HotKey, 1000, 121, 0, "toggle"},
      {plat::HookedMessage::Kind::HotKey, 1000, 120, 0, nullptr},  // another key
      {plat::HookedMessage::Kind::Callback, 6242, 0, 514, "toggle"},
      {plat::HookedMessage::Kind::Callback, 6242, 0, 513, nullptr},  // pressing alone
      {plat::HookedMessage::Kind::Callback, 6242, 0, 512, nullptr},
      {plat::HookedMessage::Kind::Callback, 6242, 0, 517, "menu"},
      {plat::HookedMessage::Kind::Callback, 6243, 0, 514, nullptr},  // another message
      {plat::HookedMessage::Kind::Other, 0, 121, 514, nullptr},
  };
  for (const Case& c : cases) {
    target.log.clear();
    plat::HookedMessage m;
    m.kind = c.kind;
    m.id = c.id;
    m.virtualKey = c.key;
    m.mouseMessage = c.mouse;
    // Deliver must succeed for ignored messages too, so a row that expects nothing cannot pass
    // merely because the hook is gone.
    ASSERT_TRUE(hooks.Deliver(7, m));
    EXPECT_EQ(target.log, c.expect ? std::vector<std::string>{c.expect} : std::vector<std::string>{})
        << c.id << " " << c.key << " " << c.mouse;
  }
  hooks.Icon(7, 6242, 517, Point{300, 20});
  EXPECT_EQ(target.log.back(), "menu 300,20");

  mod.UnhookMainWindow(7);
  EXPECT_EQ(keys.journal.back(), "unregister 1000");
  EXPECT_FALSE(hooks.HotKey(7, 1000, 121));  // after unload F10 no longer reaches the program
  EXPECT_TRUE(app.log.empty());
}

TEST(ModMsg, AKeyHeldByAnotherProgramIsLoggedOnceAndTheIconStillWorks) {
  test::FakeHotKeys keys;
  keys.heldElsewhere = true;
  test::FakeMessageHooks hooks;
  test::FakeApp app;
  Recorder target;
  ModMsg mod(keys, hooks, target, app);
  mod.HookMainWindow(7);
  ASSERT_EQ(app.log.size(), 1u);
  EXPECT_NE(app.log[0].find("F10"), std::string::npos);
  // A refused key must not keep the message hook from being set, as the icon's clicks arrive
  // through it.
  hooks.Icon(7, 6242, 514);
  EXPECT_EQ(target.log, (std::vector<std::string>{"toggle"}));
}

TEST(ModMsg, ARightButtonReleaseWhileTheMenuIsOpenOpensNoSecondMenu) {
  test::FakeHotKeys keys;
  test::FakeMessageHooks hooks;
  // Sends a second release from inside the first ShowProgramMenu call. The size check confines
  // that to the first log entry, so the nesting cannot run on without end and the later click does
  // not nest again.
  struct Nesting : Recorder {
    test::FakeMessageHooks* hooks = nullptr;
    void ShowProgramMenu(std::optional<Point> at) override {
      Recorder::ShowProgramMenu(at);
      // The menu runs a loop of its own, in which the icon reports again.
      if (log.size() == 1) hooks->Icon(7, 6242, 517);
    }
  } target;
  target.hooks = &hooks;
  test::FakeApp app;
  ModMsg mod(keys, hooks, target, app);
  mod.HookMainWindow(7);
  hooks.Icon(7, 6242, 517);
  // One entry means ModMsg dropped the nested release. Its guard must be lifted when
  // ShowProgramMenu returns, since the next release has to open the menu.
  EXPECT_EQ(target.log, (std::vector<std::string>{"menu"}));
  hooks.Icon(7, 6242, 517);
  EXPECT_EQ(target.log.size(), 2u) << "once closed, the menu opens again";
}

TEST(ModMsg, ReleasingTheModuleReleasesTheKeyAndTheHook) {
  test::FakeHotKeys keys;
  test::FakeMessageHooks hooks;
  Recorder target;
  test::FakeApp app;
  {
    // There is no UnhookMainWindow call here: the destructor alone has to give back the key and
    // the hook.
    ModMsg mod(keys, hooks, target, app);
    mod.HookMainWindow(7);
  }
  EXPECT_EQ(keys.journal.back(), "unregister 1000");
  EXPECT_TRUE(hooks.hooks.empty());
}

// The whole main window, wired as a backend wires it.
class AroundTheGameTest : public ::testing::Test {
 protected:
  // Inside this constructor hooks names the local MainWindowHooks, which hides the member of the
  // same name. Of its callbacks only checkForUpdate is set here, and it records into commands.
  AroundTheGameTest() {
    MainWindowHooks hooks;
    hooks.checkForUpdate = [this] { commands.push_back("update"); };
    slot = std::make_unique<MainWindowSlot>(f.Ports(), hooks);
    main = &slot->MainWindow();
    main->Show();
    hwnd = main->hWnd();
  }
  test::RecordingForm& Form() { return *AsForm(hwnd); }
  std::size_t Tabs() { return static_cast<std::size_t>(main->WebuTab()->TabItems().Count()); }

  // f comes first so that it is destroyed last: releasing the slot still sends calls to the fakes
  // inside it, and the references below refer to its members. commands likewise outlives the slot
  // whose callback writes to it.
  test::MainFixture f;
  test::FakeNotifyArea& area = f.notifyArea;
  test::FakeHotKeys& keys = f.hotKeys;
  test::FakeMessageHooks& hooks = f.messageHooks;
  test::FakeLinkTopics& links = f.linkTopics;
  std::vector<std::string> commands;
  std::unique_ptr<MainWindowSlot> slot;
  WebMainFrm* main = nullptr;
  WindowHandle hwnd = 0;
};

TEST_F(AroundTheGameTest, LoadingAddsTheIconWithTheCaptionAsTipAndHooksF10) {
  ASSERT_EQ(area.calls.size(), 1u);
  EXPECT_EQ(area.calls[0].data.window, hwnd);
  EXPECT_EQ(area.calls[0].data.tip, std::string(ClientCaption));
  EXPECT_EQ(area.calls[0].data.iconFile, "/tmp/brek2.ico");
  EXPECT_EQ(keys.journal, (std::vector<std::string>{"register 1000 0 121"}));
  EXPECT_EQ(hooks.hooks.count(hwnd), 1u);
  EXPECT_EQ(links.served.count("VornithDDE"), 1u);
}

TEST_F(AroundTheGameTest, F10TheIconAndTheMenuToggleTheSameVisibility) {
  ASSERT_TRUE(Form().visible);
  // The three ways flip one shared state: F10 hides, the icon shows, the menu hides, F10 shows. A
  // separate flag for each way would fall out of step here.
  hooks.HotKey(hwnd, 1000, 121);
  EXPECT_FALSE(Form().visible);
  hooks.Icon(hwnd, 6242, 514);
  EXPECT_TRUE(Form().visible);
  main->appmenu_Click(kMenuHideRestore);
  EXPECT_FALSE(Form().visible);
  hooks.HotKey(hwnd, 1000, 121);
  EXPECT_TRUE(Form().visible);
  // Repeated presses while hiding end where an even count leaves it.
  for (int i = 0; i < 6; ++i) hooks.HotKey(hwnd, 1000, 121);
  EXPECT_TRUE(Form().visible);
}

TEST_F(AroundTheGameTest, TheIconsMenuOpensAtItsPointAndItsCommandsRunWhileHidden) {
  hooks.HotKey(hwnd, 1000, 121);
  ASSERT_FALSE(Form().visible);
  // The fake menu returns this as the player's choice. The command has to run although the window
  // is hidden, and the hide/restore entry chosen next must show it.
  f.extras.menuAnswer = kMenuUpdate;
  hooks.Icon(hwnd, 6242, 517, Point{640, 1000});
  ASSERT_EQ(f.extras.menus.size(), 1u);
  EXPECT_EQ(f.extras.menus[0].size(), 7u);
  EXPECT_EQ(commands, (std::vector<std::string>{"update"}));
  f.extras.menuAnswer = kMenuHideRestore;
  hooks.Icon(hwnd, 6242, 517);
  EXPECT_TRUE(Form().visible);
}

TEST_F(AroundTheGameTest, F5RefreshesTheCurrentTabOnlyWhileTheWindowIsLoaded) {
  main->SetURL("http://127.0.0.1/game");
  test::FakeBrowser* page = f.browsers.current;
  const int before = page->refreshes;
  ASSERT_TRUE(keys.Press(plat::kVkF5));
  EXPECT_EQ(page->refreshes, before + 1);
  main->m_bExit = true;
  main->Unload();
  // The key must be given back on unload, so that Press finds nobody to take it.
  EXPECT_FALSE(keys.Press(plat::kVkF5));
}

TEST_F(AroundTheGameTest, ALinkCommandOpensOrSelectsItsTabAndUnminimises) {
  main->SetURL("http://127.0.0.1/game");
  main->web_min_Click();
  ASSERT_TRUE(Form().minimized);
  EXPECT_EQ(links.Execute("VornithDDE", "http://127.0.0.1/other"), true);
  EXPECT_FALSE(Form().minimized);
  EXPECT_EQ(Tabs(), 2u);
  EXPECT_EQ(main->WebuTab()->GetSelected(), 1);
  // The same address in capitals is matched without regard to letter case, so the first tab, index
  // 0, is selected and the count stays 2.
  EXPECT_EQ(links.Execute("VornithDDE", "HTTP://127.0.0.1/GAME"), true);
  EXPECT_EQ(Tabs(), 2u);
  EXPECT_EQ(main->WebuTab()->GetSelected(), 0);
}

TEST_F(AroundTheGameTest, ALinkCommandWhileTheWindowIsHiddenShowsItWithItsTab) {
  main->SetURL("http://127.0.0.1/game");
  // The rows run on one window and build on each other: one tab at the start, then 2, still 2
  // because the address is already open, then 3. Reordering them means reworking the expected
  // numbers.
  const struct {
    const char* hide;  // how the player hid the window
    const char* address;
    std::size_t tabs;
    std::int32_t selected;
  } cases[] = {
      {"F10", "http://127.0.0.1/other", 2, 1},
      {"menu", "http://127.0.0.1/GAME", 2, 0},  // the tab it has
      {"icon", "http://127.0.0.1/third", 3, 2},
  };
  for (const auto& c : cases) {
    // string_view compares the characters; == on two const char* would compare pointers.
    if (std::string_view(c.hide) == "F10")
      hooks.HotKey(hwnd, 1000, 121);
    else if (std::string_view(c.hide) == "menu")
      main->appmenu_Click(kMenuHideRestore);
    else
      hooks.Icon(hwnd, 6242, 514);
    ASSERT_FALSE(Form().visible) << c.hide;
    // Hiding also mutes the pages, so a link that brings the window back has to unmute them as
    // well.
    ASSERT_TRUE(main->PagesMuted()) << c.hide;
    EXPECT_EQ(links.Execute("VornithDDE", c.address), true) << c.hide;
    EXPECT_TRUE(Form().visible) << c.hide;
    EXPECT_FALSE(main->PagesMuted()) << c.hide;  // heard again, as after F10
    EXPECT_EQ(Tabs(), c.tabs) << c.hide;
    EXPECT_EQ(main->WebuTab()->GetSelected(), c.selected) << c.hide;
  }
  // Shown again, the next F10 hides it: the toggles still agree.
  hooks.HotKey(hwnd, 1000, 121);
  EXPECT_FALSE(Form().visible);
}

TEST_F(AroundTheGameTest, ALinkAddressLongerThanTheLimitIsRefusedWithOneLogLine) {
  main->SetURL("http://127.0.0.1/game");
  const std::string head = "http://127.0.0.1/game?q=";
  // Pads with "a" to exactly size bytes. size must be no smaller than head's length, as the
  // unsigned subtraction would wrap round.
  const auto address = [&](std::size_t size) { return head + std::string(size - head.size(), 'a'); };
  const struct {
    std::size_t size;
    bool accepted;
  } cases[] = {
      {WebMainFrm::kMaxLinkAddress, true},
      {WebMainFrm::kMaxLinkAddress + 1, false},
      {8u * 1024 * 1024, false},
  };
  // The limit itself is accepted and opens a tab; one byte more is refused, leaves the tab count
  // alone and logs the size.
  for (const auto& c : cases) {
    const std::string text = address(c.size);
    ASSERT_EQ(text.size(), c.size);
    const std::size_t logged = f.app.log.size();
    const std::size_t tabs = Tabs();
    EXPECT_EQ(links.Execute("VornithDDE", text), c.accepted) << c.size;
    EXPECT_EQ(Tabs(), tabs + (c.accepted ? 1 : 0)) << c.size;
    if (!c.accepted) {
      ASSERT_EQ(f.app.log.size(), logged + 1) << c.size;
      EXPECT_NE(f.app.log.back().find(std::to_string(c.size) + " bytes"), std::string::npos);
      EXPECT_LT(f.app.log.back().size(), 200u);  // the text itself is not written out
    }
  }
}

TEST_F(AroundTheGameTest, TheLinkTopicOpensNoTabPastTheCapButSelectsTheOpenOnes) {
  main->SetURL("http://127.0.0.1/game");
  const auto address = [](int i) { return "http://127.0.0.1/game?account=" + std::to_string(i); };
  // SetURL opened the tab at index 0, so accounts 1 to kMaxLinkTabs - 1 fill the rest up to the
  // cap, and account i sits at index i. That is why account 3 is expected at index 3 below.
  for (int i = 1; i < WebMainFrm::kMaxLinkTabs; ++i)
    ASSERT_EQ(links.Execute("VornithDDE", address(i)), true) << i;
  ASSERT_EQ(Tabs(), static_cast<std::size_t>(WebMainFrm::kMaxLinkTabs));

  const std::size_t logged = f.app.log.size();
  EXPECT_EQ(links.Execute("VornithDDE", address(WebMainFrm::kMaxLinkTabs)), false);
  EXPECT_EQ(f.app.log.size(), logged + 1);
  EXPECT_EQ(Tabs(), static_cast<std::size_t>(WebMainFrm::kMaxLinkTabs));
  EXPECT_EQ(main->WebuTab()->GetSelected(), WebMainFrm::kMaxLinkTabs - 1);  // nothing changed

  // A tab that is open is still selected, in any letter case.
  EXPECT_EQ(links.Execute("VornithDDE", "HTTP://127.0.0.1/GAME?account=3"), true);
  EXPECT_EQ(main->WebuTab()->GetSelected(), 3);
  EXPECT_EQ(links.Execute("VornithDDE", "http://127.0.0.1/game"), true);
  EXPECT_EQ(main->WebuTab()->GetSelected(), 0);
  EXPECT_EQ(Tabs(), static_cast<std::size_t>(WebMainFrm::kMaxLinkTabs));

  // The player's own login is not limited, and a closed tab makes room again.
  main->SetURL("http://127.0.0.1/game?account=login");
  EXPECT_EQ(Tabs(), static_cast<std::size_t>(WebMainFrm::kMaxLinkTabs) + 1);
  // Two removals are needed: the login tab took the count to kMaxLinkTabs + 1, so one would only
  // bring it back to the cap. The second leaves one place, which the address refused before now
  // takes. Index 1 is used twice because the tabs behind it move down.
  main->WebuTab()->TabItems().Remove(std::int32_t{1});
  main->WebuTab()->TabItems().Remove(std::int32_t{1});
  EXPECT_EQ(links.Execute("VornithDDE", address(WebMainFrm::kMaxLinkTabs)), true);
  EXPECT_EQ(Tabs(), static_cast<std::size_t>(WebMainFrm::kMaxLinkTabs));
}

TEST_F(AroundTheGameTest, LinkCommandsThatAreNotWebAddressesAreRefusedWithOneLogLine) {
  main->SetURL("http://127.0.0.1/game");
  const std::string huge(100 * 1024, 'x');
  const std::string badUtf8 = "http\xff\xfe://\xc3";
  const std::vector<std::string> refused = {"file:///etc/passwd",
                                            "javascript:alert(1)",
                                            "C:\\Windows\\notepad.exe",
                                            "/usr/bin/xterm",
                                            "http://",
                                            "https:///path",
                                            "",
                                            "\x01garbage\x7f",
                                            huge,
                                            badUtf8};
  for (const std::string& text : refused) {
    const std::size_t logged = f.app.log.size();
    EXPECT_EQ(links.Execute("VornithDDE", text), false) << text.substr(0, 40);
    EXPECT_EQ(f.app.log.size(), logged + 1) << text.substr(0, 40);
    EXPECT_LT(f.app.log.back().size(), 200u);  // the text itself is not written out
  }
  EXPECT_EQ(Tabs(), 1u);
}

TEST_F(AroundTheGameTest, ALinkCommandWhileTheExitDialogAsksIsRefused) {
  main->SetURL("http://127.0.0.1/game");
  std::optional<bool> during;
  // Runs while the exit dialog is up. The last form made is the dialog's, so its events can be
  // cast to MsgFrm to press the button that stays. The link has to be sent before that click,
  // which ends the question.
  f.extras.onModal = [&](WindowHandle) {
    during = links.Execute("VornithDDE", "http://127.0.0.1/other");
    static_cast<MsgFrm*>(f.forms.forms.back()->events)->iButton2_Click();  // the player stays
  };
  main->QueryUnload();
  ASSERT_TRUE(during.has_value());
  EXPECT_FALSE(*during);
  EXPECT_EQ(Tabs(), 1u);
  EXPECT_EQ(links.Execute("VornithDDE", "http://127.0.0.1/other"), true);
}

TEST_F(AroundTheGameTest, UnloadingReleasesKeyHookAndTopicAndReleasingTheObjectTheIcon) {
  main->m_bExit = true;
  main->Unload();
  EXPECT_EQ(keys.journal.back(), "unregister 1000");
  EXPECT_TRUE(hooks.hooks.empty());
  EXPECT_TRUE(links.served.empty());
  EXPECT_EQ(area.calls.back().op, NotifyIconOp::Add);  // the icon stays with the window object
  // Unload frees the key, hook and topic, but the icon goes only with the window object. main
  // dangles from here on and must not be used.
  slot.reset();
  EXPECT_EQ(area.calls.back().op, NotifyIconOp::Delete);
}

}  // namespace
}  // namespace brek
