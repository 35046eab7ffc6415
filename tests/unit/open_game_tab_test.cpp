#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "fakes/fake_main_parts.h"
#include "mainwindow/web_main_frm.h"
#include "mainwindow/web_url.h"
#include "tabstrip/tab_item.h"

namespace brek {
namespace {

class OpenGameTabTest : public ::testing::Test {
 protected:
  OpenGameTabTest() : main(f.Ports(), f.Hooks()) { main.Load(); }
  CTabItems& Items() { return main.WebuTab()->TabItems(); }
  std::shared_ptr<WebUrl> Page(int i) { return std::static_pointer_cast<WebUrl>(Items().Item(i)->Form()); }
  test::FakeBrowser& Browser(int i) { return *static_cast<test::FakeBrowser*>(Page(i)->wb()); }

  test::MainFixture f;
  WebMainFrm main;
};

TEST_F(OpenGameTabTest, ANewAddressGetsATabKeyedAndCaptionedGamePlusAddress) {
  main.SetURL("http://127.0.0.1:18732/game?u=1");
  ASSERT_EQ(Items().Count(), 1);
  EXPECT_EQ(Items().FindItem("Gamehttp://127.0.0.1:18732/game?u=1"), 0);
  EXPECT_EQ(Items().Item(0)->Caption(), "Gamehttp://127.0.0.1:18732/game?u=1");
  EXPECT_EQ(main.WebuTab()->Selected(), 0);
  EXPECT_FALSE(main.Picture1()->IsVisible());
  // The page starts on a blank document, then goes to the address.
  EXPECT_EQ(Browser(0).navigations,
            (std::vector<std::string>{"about:blank", "http://127.0.0.1:18732/game?u=1"}));
}

TEST_F(OpenGameTabTest, AnAddressThatHasATabSelectsItWhateverItsCapitals) {
  main.SetURL("http://127.0.0.1:18732/game?u=1");
  main.SetURL("http://127.0.0.1:18732/game?u=2");
  ASSERT_EQ(main.WebuTab()->Selected(), 1);
  main.SetURL("http://127.0.0.1:18732/game?u=1");
  EXPECT_EQ(Items().Count(), 2);
  EXPECT_EQ(main.WebuTab()->Selected(), 0);
  main.SetURL("HTTP://127.0.0.1:18732/GAME?U=2");
  EXPECT_EQ(Items().Count(), 2);
  EXPECT_EQ(main.WebuTab()->Selected(), 1);
}

TEST_F(OpenGameTabTest, AnyOtherDifferenceAddsATab) {
  main.SetURL("http://127.0.0.1:18732/game");
  main.SetURL("http://127.0.0.1:18732/game?server=2");
  main.SetURL("http://127.0.0.1:18732/game/");
  EXPECT_EQ(Items().Count(), 3);
  EXPECT_EQ(main.WebuTab()->Selected(), 2);
}

TEST_F(OpenGameTabTest, AFurtherAccountsTabLivesInItsOwnSpaceUntilTheTabCloses) {
  main.SetURL("http://127.0.0.1:18732/game/?account=aldric");
  auto space = f.browsers.NewSpace();
  main.SetAccountURL("http://127.0.0.1:18732/game/?account=brenna", space);
  space.reset();
  ASSERT_EQ(Items().Count(), 2);
  EXPECT_EQ(Items().FindItem("Gamehttp://127.0.0.1:18732/game/?account=brenna"), 1) << "keyed as any tab";
  EXPECT_EQ(test::FakeBrowserFactory::SpaceNumber(Browser(0).space.get()), 0);
  EXPECT_EQ(test::FakeBrowserFactory::SpaceNumber(Browser(1).space.get()), 1);
  EXPECT_EQ(Page(1)->Space(), Browser(1).space);
  EXPECT_TRUE(f.browsers.SpaceAlive(1));

  // An address that has a tab selects it; the tab keeps its own space and
  // the login's new one is not kept.
  space = f.browsers.NewSpace();
  main.SetAccountURL("http://127.0.0.1:18732/game/?account=aldric", space);
  space.reset();
  EXPECT_EQ(Items().Count(), 2);
  EXPECT_EQ(main.WebuTab()->Selected(), 0);
  EXPECT_EQ(test::FakeBrowserFactory::SpaceNumber(Browser(0).space.get()), 0);
  EXPECT_FALSE(f.browsers.SpaceAlive(2));

  // Closing the account's last tab ends its space.
  ASSERT_TRUE(Items().Remove(TabArg(1)));
  EXPECT_FALSE(f.browsers.SpaceAlive(1));
  EXPECT_EQ(f.browsers.browserSpaces, (std::vector<int>{0, 0, 1})) << "the placeholder, aldric, brenna";
}

TEST_F(OpenGameTabTest, ThePagesTitleBecomesItsTabsCaption) {
  main.SetURL("http://127.0.0.1:18732/game");
  Browser(0).events->TitleChange("Brekmoor - Server 1");
  EXPECT_EQ(Items().Item(0)->Caption(), "Brekmoor - Server 1");
}

TEST_F(OpenGameTabTest, ThePageStaysSilentAndHidesItsScrollBars) {
  main.SetURL("http://127.0.0.1:18732/game");
  test::FakeBrowser& b = Browser(0);
  b.events->DownloadBegin();
  EXPECT_TRUE(b.silent);
  b.silent = false;
  b.events->DocumentComplete("http://127.0.0.1:18732/game", true);  // no document yet: nothing breaks
  EXPECT_TRUE(b.silent);
  b.document = std::make_shared<test::FakeDocument>();
  b.events->DocumentComplete("http://127.0.0.1:18732/frame", false);
  EXPECT_EQ(b.document->overflow, "hidden");
}

TEST_F(OpenGameTabTest, NewWindowsGoToTheSystemBrowserOnlyForWebAddresses) {
  main.SetURL("http://127.0.0.1:18732/game");
  struct Case {
    const char* url;
    bool opened;
  } cases[] = {
      {"http://127.0.0.1:18732/news", true},
      {"HTTPS://example.test/a?b", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"C:\\Windows\\system32\\calc.exe", false},
      {"\\\\server\\share\\run.exe", false},
      {"http:/no-host", false},
      {"ftp://example.test/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    f.app.shellOpens.clear();
    bool processed = false;
    Browser(0).events->NewWindow(c.url, true, processed);
    EXPECT_TRUE(processed) << "the browser never opens a window of its own";
    EXPECT_EQ(f.app.shellOpens.size(), c.opened ? 1u : 0u);
    if (c.opened && !f.app.shellOpens.empty()) {
      EXPECT_EQ(f.app.shellOpens[0].first, c.url);
    }
  }
  EXPECT_EQ(Items().Count(), 1) << "a new window adds no tab";
}

// A page that asks for windows by itself, or for hundreds from one click,
// reaches the system's browser only for the player's own requests, a few a
// second, whichever tab asks; the rest are dropped with one log line.
TEST_F(OpenGameTabTest, NewWindowsOpenOnlyFromThePlayersGesturesAndAFewASecond) {
  auto now = NewWindowGate::TimePoint{} + std::chrono::hours(1);
  main.NewWindows().SetClock([&] { return now; });
  main.SetURL("http://127.0.0.1:18732/game?u=1");
  main.SetURL("http://127.0.0.1:18732/game?u=2");
  const std::string url = "http://127.0.0.1:18732/news";
  auto ask = [&](int page, bool gesture) {
    bool processed = false;
    Browser(page).events->NewWindow(url, gesture, processed);
    EXPECT_TRUE(processed) << "the browser never opens a window of its own";
  };
  auto dropLines = [&] {
    return std::count_if(f.app.log.begin(), f.app.log.end(),
                         [](const std::string& l) { return l.rfind("WebUrl.NewWindow: ", 0) == 0; });
  };

  // On load or on a timer: nothing opens, however many; one line.
  for (int i = 0; i < 40; ++i) ask(0, false);
  EXPECT_TRUE(f.app.shellOpens.empty());
  EXPECT_EQ(dropLines(), 1);

  // One click asking for 200: a few open, from either tab together.
  for (int i = 0; i < 200; ++i) ask(i % 2, true);
  EXPECT_EQ(f.app.shellOpens.size(), std::size_t(NewWindowGate::kPerSecond));
  EXPECT_EQ(dropLines(), 2) << "a new run of drops after windows opened";

  // Within the same second nothing more; a second later a click opens again.
  now += std::chrono::milliseconds(999);
  ask(0, true);
  EXPECT_EQ(f.app.shellOpens.size(), std::size_t(NewWindowGate::kPerSecond));
  now += std::chrono::milliseconds(1);
  ask(0, true);
  EXPECT_EQ(f.app.shellOpens.size(), std::size_t(NewWindowGate::kPerSecond) + 1);
  EXPECT_EQ(dropLines(), 2);
  for (const auto& [file, parameters] : f.app.shellOpens) EXPECT_EQ(file, url);
}

TEST_F(OpenGameTabTest, ThePagesBrowserReachesBeyondItsHolderByTwoPixels) {
  main.SetURL("http://127.0.0.1:18732/game");
  auto page = Page(0);
  test::RecordingForm* form = test::AsForm(page->hWnd());
  form->bounds = {0, 0, 800, 500};
  f.extras.Resized(page->hWnd());
  EXPECT_EQ(Browser(0).bounds, (Rect{-2, -2, 802, 502}));
}

TEST_F(OpenGameTabTest, InitializeTwiceKeepsOneItemAndUnloadLetsItGo) {
  main.SetURL("http://127.0.0.1:18732/game");
  auto page = Page(0);
  auto item = Items().Item(0);
  page->Initialize(*main.WebuTab(), item);
  page->Initialize(*main.WebuTab(), item);
  EXPECT_EQ(page->Item(), item);
  page->RefreshPage();
  EXPECT_EQ(Browser(0).refreshes, 1);
  page->Unload();
  EXPECT_EQ(page->Item(), nullptr);
  EXPECT_EQ(page->hWnd(), 0u);
  page->Unload();  // a second unload does nothing
}

// The keys go to the game, and only the page in front draws: on every
// selection, by the program or by a click, and when the selected tab closes.
TEST_F(OpenGameTabTest, ThePageInFrontTakesTheKeysAndThePagesBehindRest) {
  main.SetURL("http://127.0.0.1:18732/game?u=1");
  EXPECT_FALSE(Browser(0).hidden);
  EXPECT_GE(Browser(0).focused, 1);

  main.SetURL("http://127.0.0.1:18732/game?u=2");
  EXPECT_TRUE(Browser(0).hidden);
  EXPECT_FALSE(Browser(1).hidden);
  EXPECT_GE(Browser(1).focused, 1);

  // Shown after the login, the window's page takes the keys again.
  const int before = Browser(1).focused;
  main.Show();
  EXPECT_GT(Browser(1).focused, before);

  // A click on the first tab brings it to the front; clicking it again
  // (it may have lost the keys to the strip) gives it the keys once more.
  const int first = Browser(0).focused;
  main.WebuTab()->HandleMouseDown(1, 0, 110, 16);
  main.WebuTab()->HandleMouseUp(1, 0, 110, 16);
  ASSERT_EQ(main.WebuTab()->Selected(), 0);
  EXPECT_FALSE(Browser(0).hidden);
  EXPECT_TRUE(Browser(1).hidden);
  EXPECT_GT(Browser(0).focused, first);
  const int again = Browser(0).focused;
  main.WebuTab()->HandleMouseDown(1, 0, 110, 16);
  main.WebuTab()->HandleMouseUp(1, 0, 110, 16);
  EXPECT_GT(Browser(0).focused, again);

  // The selected tab closes: the one that takes its place wakes up.
  main.SetURL("http://127.0.0.1:18732/game?u=2");
  ASSERT_EQ(main.WebuTab()->Selected(), 1);
  ASSERT_TRUE(Browser(0).hidden);
  Items().Remove(1);
  ASSERT_EQ(Items().Count(), 1);
  EXPECT_FALSE(Browser(0).hidden);
}

}  // namespace
}  // namespace brek
