/*
 * Plays the login screen, a keyed login window over a layered background window, through loading,
 * page arrival, commands and closing. Forms, browser and game window all write into one journal,
 * so the order of steps across them can be compared. Tests raise browser events through the fake
 * browser and then look at the windows, the splash, the game window and the app. LoginFixture runs
 * the login alone, while StartupFixture adds the splash whose hook loads it. A test that loads a
 * second time calls RestartNames first, so that the new windows can be found as "login" and "bg"
 * again.
 */
#include "app/login_frm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/game_window.h"
#include "app/load_frm.h"
#include "app/public_data.h"
#include "backend/common/std_file_service.h"
#include "fakes/fake_app.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_signatures.h"
#include "fakes/scripted_http.h"

namespace brek {
namespace {

namespace fs = std::filesystem;
using Journal = std::vector<std::string>;

// Stands in for the game window and writes into the login's journal, which shows whether the login
// was gone before the game was given its address.
class RecordingGameWindow : public IGameWindow {
 public:
  explicit RecordingGameWindow(Journal* journal) : m_journal(journal) {}
  std::vector<std::string> urls;
  int shows = 0;
  void SetURL(std::string_view url) override {
    urls.emplace_back(url);
    m_journal->push_back("game SetURL " + std::string(url));
  }
  void SetAccountURL(std::string_view url, const std::shared_ptr<plat::BrowserSpace>& space) override {
    urls.emplace_back(url);
    heldSpace = space;  // as the tab opened for it would
    m_journal->push_back("game SetAccountURL " + std::string(url) + " in space " +
                         std::to_string(test::FakeBrowserFactory::SpaceNumber(space.get())));
  }
  void Show() override {
    ++shows;
    m_journal->push_back("game show");
  }
  // Shared ownership: while this is set the space stays alive after the login has let go of it,
  // and resetting it plays the closing of the game's tab.
  std::shared_ptr<plat::BrowserSpace> heldSpace;

 private:
  Journal* m_journal;
};

const std::string kLoginURL(LoginPageURL);
const std::string kGameURL = "http://127.0.0.1:18732/game/?account=aldric";

struct LoginFixture : ::testing::Test {
  test::FakeApp app;
  test::RecordingFormFactory forms;
  test::FakeBrowserFactory browsers;
  plat::StdFileService files;
  // Takes the address of the journal inside forms, so forms has to be declared before it.
  RecordingGameWindow game{&forms.journal};
  int gameLoads = 0;
  fs::path temp;

  LoginFixture() {
    // The test's name is part of the path, so that tests running side by side do not write the
    // same icon file.
    temp = fs::temp_directory_path() /
           ("brek-login-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run may have left, since its destructor never ran.
    fs::remove_all(temp);
    fs::create_directories(temp);
    app.tempPath = temp.string();
    app.AddResource("ICON", 101, "ICON-BYTES");
    // Names go out in the order of creation: the login window is created first, and the background
    // only when its handle is needed.
    forms.names = {"login", "bg"};
    browsers.journal = &forms.journal;
  }
  ~LoginFixture() override { fs::remove_all(temp); }
  // A copy's game window would still write into the first fixture's journal, and both destructors
  // would remove the same folder.
  LoginFixture(const LoginFixture&) = delete;
  LoginFixture& operator=(const LoginFixture&) = delete;

  test::ScriptedHttp http;
  test::FakeSignatures signatures;
  plat::Services Services() { return Services(forms); }
  // Takes the form factory as an argument so that the splash can have its own while it shares
  // everything else with the login.
  plat::Services Services(plat::FormFactory& withForms) {
    return {app, withForms, http, files, signatures, plat::SteadyClock()};
  }
  LoginFrm::Links Links(LoadFrm* splash) {
    // The splash may be null, as for a login opened from the game. The game window is fetched
    // through a function, so gameLoads shows how often and when it was asked for.
    return {splash, [this]() -> IGameWindow& {
              ++gameLoads;
              return game;
            }};
  }
  test::RecordingForm* Login() { return forms.Find("login"); }
  test::RecordingForm* Bg() { return forms.Find("bg"); }
  std::string IconFile() const { return (temp / "brek2.ico").string(); }
  std::string ReadIconFile() const {
    // Binary mode keeps the bytes as they are on platforms that translate line ends.
    std::ifstream in(IconFile(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The page arrives: the top-level document completes with content.
  void Arrive() { browsers.Complete(kLoginURL, true, kLoginURL); }
  std::size_t Count(const std::string& entry) const {
    return static_cast<std::size_t>(std::count(forms.journal.begin(), forms.journal.end(), entry));
  }
};

// The splash of a normal start, with the login window loaded by its hook.
struct StartupFixture : LoginFixture {
  // A separate factory keeps the splash's own window out of the journal and out of the "login" and
  // "bg" names.
  test::FakeFormFactory splashForms;
  std::unique_ptr<LoginFrm> login;
  std::unique_ptr<LoadFrm> splash;

  void Start() {
    const plat::Services s = Services(splashForms);
    LoadFrm::Hooks hooks;
    // No post hook is set, so this runs inside splash->Start() and the login is loaded when Start
    // returns.
    hooks.loadLogin = [this](LoadFrm& f) {
      login = std::make_unique<LoginFrm>(Services(), browsers, Links(&f));
      login->Load();
    };
    splash = std::make_unique<LoadFrm>(s, hooks);
    splash->Start();
  }
};

TEST_F(StartupFixture, LoadBuildsBothWindowsHiddenInTheDesignedOrder) {
  Start();
  ASSERT_TRUE(login);
  const Journal expected = {
      "login create",
      "login picture 201",
      "login picture 202",
      "login panel",
      "browser create",
      // the background window loads when its handle is first needed
      "bg create",
      "bg move 15,37",
      "bg remove caption",
      "bg layered 101",
      "bg hook",
      "bg caption " + std::string(ClientCaption),
      "bg small icon 16",
      "bg big icon 32",
      "navigate " + kLoginURL,
      "login colour key",
      "login owner",
  };
  // The whole journal is compared, so an added, missing or moved step fails here.
  EXPECT_EQ(forms.journal, expected);

  test::RecordingForm* lf = Login();
  test::RecordingForm* bg = Bg();
  ASSERT_TRUE(lf && bg);
  EXPECT_EQ(lf->options.clientSize, (Size{1237, 696}));
  // Back colour and key colour have to stay equal: the key makes the form's bare area drop out,
  // and with another back colour that area would be drawn over the background.
  EXPECT_EQ(lf->backColor, Rgb(254, 254, 254));
  EXPECT_EQ(lf->colorKey, Rgb(254, 254, 254));
  // The two windows are tied both ways: the background owns the login window and has it as its
  // follower.
  EXPECT_EQ(lf->owner, bg->Handle());
  EXPECT_EQ(bg->follower, lf->Handle());
  EXPECT_TRUE(bg->options.taskbarButton);
  // The pictures and the holder lie on the key colour.
  const test::FakeChild* mini = lf->ChildAt({1048, 88, 1083, 123});
  const test::FakeChild* close = lf->ChildAt({1088, 80, 1129, 121});
  const test::FakeChild* holder = lf->ChildAt({389, 152, 1120, 521});
  ASSERT_TRUE(mini && close && holder);
  EXPECT_EQ(mini->bitmap, 201);
  EXPECT_EQ(close->bitmap, 202);
  EXPECT_EQ(holder->kind, "panel");
  for (const test::FakeChild* c : {mini, close, holder}) EXPECT_EQ(c->back, Rgb(254, 254, 254));
  EXPECT_EQ(browsers.current->holder, holder->Handle());
  EXPECT_EQ(login->Picture1()->Handle(), holder->Handle());
  // The holder spans 389 to 1120 by 152 to 521, which is 731 by 369. The browser runs from -1,-1
  // to 750,388 inside it, so its edges lie beyond the holder on all four sides.
  EXPECT_EQ(browsers.current->bounds, (Rect{-1, -1, 750, 388}));
  EXPECT_EQ(bg->icons.at(false), (std::pair<std::string, int>{IconFile(), 16}));
  EXPECT_EQ(bg->icons.at(true), (std::pair<std::string, int>{IconFile(), 32}));
  EXPECT_EQ(ReadIconFile(), "ICON-BYTES");

  // Loading shows neither window; that waits for the page, and the splash stays up until then.
  EXPECT_FALSE(lf->visible);
  EXPECT_FALSE(bg->visible);
  EXPECT_EQ(splash->GetState(), LoadFrm::State::SplashShown);
}

TEST_F(LoginFixture, IconFileIsWrittenAfreshOnEveryLoad) {
  {
    // The old content is longer than the ten bytes of the icon, so writing over it without
    // truncating would leave a tail. The block closes the stream before Load runs.
    std::ofstream damaged(IconFile(), std::ios::binary);
    damaged << "damaged and longer than the icon";
  }
  LoginFrm login(Services(), browsers, Links(nullptr));
  login.Load();
  EXPECT_EQ(ReadIconFile(), "ICON-BYTES");

  login.Background().Unload();
  // A changed resource tells a fresh write from a file kept from the first load; with the same
  // bytes both would look alike.
  app.AddResource("ICON", 101, "NEWER-ICON");
  forms.RestartNames();
  login.Load();
  EXPECT_EQ(ReadIconFile(), "NEWER-ICON");
}

TEST_F(LoginFixture, WithoutATemporaryFolderTheWindowsLoadWithoutIcons) {
  // Without a folder there is no icon file to load from. That must not stop the load, so the
  // navigation is checked as well.
  app.tempPath.reset();
  LoginFrm login(Services(), browsers, Links(nullptr));
  login.Load();
  ASSERT_TRUE(Bg());
  EXPECT_TRUE(Bg()->icons.empty());
  EXPECT_EQ(browsers.current->navigations, (std::vector<std::string>{kLoginURL}));
}

TEST_F(StartupFixture, FramesFirstThenTheTopDocumentShowsBothWindowsOnceAndUnloadsTheSplash) {
  Start();
  test::RecordingForm* lf = Login();
  test::RecordingForm* bg = Bg();

  // A frame's completion already silences the browser and takes over the document, but only the
  // top-level one shows the windows and closes the splash.
  browsers.Complete("http://127.0.0.1:18732/micro/frame-a.html", false, kLoginURL);
  EXPECT_TRUE(browsers.current->silent);
  EXPECT_FALSE(lf->visible);
  EXPECT_FALSE(bg->visible);
  EXPECT_EQ(splash->GetState(), LoadFrm::State::SplashShown);
  ASSERT_TRUE(login->HTMLDoc());
  EXPECT_EQ(login->HTMLDoc()->URL(), kLoginURL);

  forms.journal.clear();
  Arrive();
  EXPECT_EQ(forms.journal, (Journal{"bg show", "login show"}));
  EXPECT_EQ(splash->GetState(), LoadFrm::State::Closed);
  EXPECT_EQ(splash->PlatformForm(), nullptr);

  // Later pages in the same browser change nothing.
  bg->Minimize();
  forms.journal.clear();
  browsers.Complete("http://127.0.0.1:18732/micro/commands.html", true,
                    "http://127.0.0.1:18732/micro/commands.html");
  EXPECT_TRUE(forms.journal.empty());
  EXPECT_TRUE(app.messageBoxes.empty());
  EXPECT_EQ(app.ends, 0);
}

// The game server is down: the login window shows the client's page with
// the reason and the address, and its retry loads the login page again.
TEST_F(StartupFixture, ALoginPageThatCannotBeLoadedShowsTheClientsPageAndRetriesTheLogin) {
  // A short template with the placeholders the client fills in; the checks below look for the
  // reason and the address in the result.
  app.AddResource("HTML", 301,
                  "<title>{{TITLE}}</title><p>{{REASON}}</p><p>{{ADDRESS}}</p>"
                  "<a href=\"{{RETRY_URL}}\">{{RETRY}}</a>");
  Start();
  test::FakeBrowser& browser = *browsers.current;
  // Retry means nothing while no error page shows.
  bool cancel = false;
  browser.events->BeforeNavigate2("app://retry", cancel);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(browser.navigations, (std::vector<std::string>{kLoginURL}));

  // The reason text is chosen from the error's domain and code, and the page is shown under the
  // address that failed.
  browser.events->NavigateError(kLoginURL, {"g-io-error-quark", 39});
  ASSERT_EQ(browser.shown.size(), 1u);
  EXPECT_EQ(browser.shown[0].second, kLoginURL);
  EXPECT_NE(browser.shown[0].first.find("服务器拒绝了连接"), std::string::npos);
  EXPECT_NE(browser.shown[0].first.find(kLoginURL), std::string::npos);
  EXPECT_TRUE(login->ShowsError());
  // The page has content: the login windows show it and the splash goes.
  Arrive();
  EXPECT_TRUE(Login()->visible);
  EXPECT_TRUE(Bg()->visible);
  EXPECT_TRUE(app.messageBoxes.empty());

  cancel = false;
  browser.events->BeforeNavigate2("app://retry", cancel);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(browser.navigations, (std::vector<std::string>{kLoginURL, kLoginURL}));
  // The retry clears the error state at once, without waiting for the new page to arrive.
  EXPECT_FALSE(login->ShowsError());

  // An empty answer of a failing server is shown the same way; a page the
  // server sent, and a navigation the client stopped, stay as they are.
  browser.events->NavigateError(kLoginURL, {"http", 500, false});
  browser.events->NavigateError(kLoginURL, {"WebKitPolicyError", 102});
  EXPECT_EQ(browser.shown.size(), 1u);
  browser.events->NavigateError(kLoginURL, {"http", 500, true});
  EXPECT_EQ(browser.shown.size(), 2u);
  EXPECT_TRUE(login->ShowsError());
}

// An auto-login script may leave before its own document has completed:
// however the login screen goes, the splash goes with it, so that the last
// window's end also ends the process.
TEST_F(StartupFixture, TheSplashGoesWhenTheLoginScreenUnloadsBeforeThePageArrived) {
  // Each entry runs after Start and looks up the browser and the windows at that moment, so it
  // acts on the ones of its own round.
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"load game", [&] { browsers.Navigate("app://loadgame|" + kGameURL); }},
      {"exit game", [&] { browsers.Navigate("app://exitgame"); }},
      {"close button", [&] { Login()->Click(LoginFrm::kCloseBtnBounds); }},
      {"background closed",
       [&] {
         bool cancel = false;
         Bg()->events->OnQueryClose(cancel);
       }},
  };
  for (const auto& [name, unload] : ways) {
    SCOPED_TRACE(name);
    forms.RestartNames();
    // The login goes before the splash, because it was given a pointer to it.
    login.reset();
    splash.reset();
    Start();
    ASSERT_EQ(splash->GetState(), LoadFrm::State::SplashShown);
    unload();
    EXPECT_FALSE(login->IsLoaded());
    EXPECT_EQ(splash->GetState(), LoadFrm::State::Closed);
    EXPECT_EQ(splash->PlatformForm(), nullptr);
    EXPECT_TRUE(forms.live.empty());
    EXPECT_EQ(app.ends, 0) << "nothing is ended at once: the windows are gone";
  }
  // Of the four ways only the first hands over an address, so one entry is left after all rounds.
  EXPECT_EQ(game.urls, (std::vector<std::string>{kGameURL}));
}

TEST_F(StartupFixture, EachDocumentIsTakenSilentlyWithItsContextMenuSuppressed) {
  Start();
  // Switched off by hand, so that finding it on again proves that the event set it.
  browsers.current->silent = false;
  browsers.current->events->DownloadBegin();
  EXPECT_TRUE(browsers.current->silent);

  browsers.current->silent = false;
  browsers.Complete("http://127.0.0.1:18732/micro/frame-a.html", false, kLoginURL);
  EXPECT_TRUE(browsers.current->silent);
  auto first = login->HTMLDoc();
  Arrive();
  auto second = login->HTMLDoc();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second) << "m_HTMLDoc follows the browser's current document";
  // A count of 1 on both means that each document is handled on its own, and that the second
  // arrival does not touch the first again.
  EXPECT_EQ(static_cast<test::FakeDocument&>(*first).contextMenuSuppressed, 1);
  EXPECT_EQ(static_cast<test::FakeDocument&>(*second).contextMenuSuppressed, 1);
}

struct EmptyCase {
  const char* name;
  bool topLevel;
  bool noDocument;
};

TEST_F(StartupFixture, EmptyMarkupOnAnyCompletionShowsTheMessageAndEnds) {
  const EmptyCase cases[] = {{"top document", true, false},
                             {"frame of an empty top document", false, false},
                             {"no document at all", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.messageBoxes.clear();
    app.ends = 0;
    forms.journal.clear();
    forms.RestartNames();
    login.reset();
    splash.reset();
    Start();

    // Complete puts a document in place, so for this case the document is taken away and the event
    // is raised directly.
    if (c.noDocument) {
      browsers.current->document.reset();
      browsers.current->events->DocumentComplete(kLoginURL, c.topLevel);
    } else {
      browsers.Complete(kLoginURL, c.topLevel, kLoginURL, true);
    }
    ASSERT_EQ(app.messageBoxes.size(), 1u);
    EXPECT_EQ(app.messageBoxes[0].text, "未能连接到服务器，请检查网络连接是否正常！");
    EXPECT_EQ(app.messageBoxes[0].icon, plat::MsgIcon::Warning);
    EXPECT_EQ(app.messageBoxes[0].buttons, plat::MsgButtons::Ok);
    EXPECT_EQ(app.messageBoxes[0].title, "提示");
    EXPECT_EQ(app.ends, 1);
    // Ended and not Closed: the process is ended through the splash, and exactly once, without
    // either login window having been shown.
    EXPECT_EQ(splash->GetState(), LoadFrm::State::Ended);
    EXPECT_EQ(Count("bg show"), 0u);
    EXPECT_EQ(Count("login show"), 0u);
  }
}

// What one navigation should lead to. The field minimised is compared only when the login stays
// loaded, and logged stands for exactly one log entry.
struct RoutingCase {
  const char* url;
  bool cancelled;
  bool unloaded;
  bool minimised;
  std::vector<std::string> setUrls;
  bool logged = false;
};

// A load with a usable address is the one command that is not cancelled, since the browser goes
// away with the login. Without a bar it is cancelled silently; with an address that is empty or no
// web address it is cancelled and logged, and the login stays open.
TEST_F(LoginFixture, CommandsOfEveryNavigationActOnTheLoginScreen) {
  const std::string& gameUrl = kGameURL;
  const RoutingCase cases[] = {
      {"app://exitgame", true, true, false, {}},
      {"http://127.0.0.1:18732/x?next=app://exitgame", true, true, false, {}},
      {"app://minimize", true, false, true, {}},
      {"http://127.0.0.1:18732/x?next=app://minimize&y", true, false, true, {}},
      {"app://loadgame|http://127.0.0.1:18732/game/?account=aldric|", false, true, false, {gameUrl}},
      {"app://loadgame|http://127.0.0.1:18732/game/?account=aldric|extra|more",
       false,
       true,
       false,
       {gameUrl}},
      {"app://loadgame|http://127.0.0.1:18732/game/?account=aldric|app://exitgame", true, true, false, {}},
      {"app://loadgame", true, false, false, {}},
      // An address that is no web address opens no tab and leaves the login as it is.
      {"app://loadgame|", true, false, false, {}, true},
      {"app://loadgame|file:///etc/passwd|", true, false, false, {}, true},
      {"app://loadgame|javascript:alert(document.cookie)", true, false, false, {}, true},
      {"app://loadgame|http://@|", true, false, false, {}, true},
      {"app://loadgame|about:blank", true, false, false, {}, true},
      {"APP://EXITGAME", false, false, false, {}},
      {"APP://MINIMIZE", false, false, false, {}},
      {"APP://LOADGAME|http://127.0.0.1:18732/game/?account=caps|", false, false, false, {}},
      {"http://127.0.0.1:18732/micro/frame-a.html", false, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The game window and the app serve all rows, while the login is built anew for each, so their
    // records are emptied by hand.
    game.urls.clear();
    game.shows = 0;
    forms.RestartNames();
    LoginFrm login(Services(), browsers, Links(nullptr));
    login.Load();
    Arrive();

    const bool cancelled = browsers.Navigate(c.url);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(!login.IsLoaded(), c.unloaded);
    EXPECT_EQ(login.Background().IsLoaded(), !c.unloaded);
    EXPECT_EQ(browsers.Alive(), !c.unloaded) << "the browser goes with its window";
    // After an unload there is no background window left to ask.
    if (!c.unloaded) {
      EXPECT_EQ(Bg()->minimized, c.minimised);
    }
    EXPECT_EQ(game.urls, c.setUrls);
    EXPECT_EQ(game.shows, c.setUrls.empty() ? 0 : 1);
    EXPECT_EQ(app.log.size(), c.logged ? 1u : 0u);
    app.log.clear();
  }
}

TEST_F(LoginFixture, LoadGameUnloadsTheLoginThenHandsTheAddressAndShowsTheGame) {
  LoginFrm login(Services(), browsers, Links(nullptr));
  login.Load();
  Arrive();
  forms.journal.clear();
  browsers.Navigate("app://loadgame|" + kGameURL + "|");
  // Surface, hook, browser and both windows are gone before the game window hears of the address.
  EXPECT_EQ(forms.journal, (Journal{"bg release layered", "bg unhook", "browser destroy", "login destroy",
                                    "bg destroy", "game SetURL " + kGameURL, "game show"}));
  // SetURL and Show go to a window fetched once, not once for each call.
  EXPECT_EQ(gameLoads, 1);
}

TEST_F(LoginFixture, NewWindowsOfTheLoginPageGoToTheSystemBrowserOnlyForWebAddresses) {
  LoginFrm login(Services(), browsers, Links(nullptr));
  login.Load();
  Arrive();
  // An address is opened only when it is a web address and the player asked for it: the same https
  // address opens with the gesture and not without it. Command texts are neither opened nor obeyed
  // here.
  const struct {
    const char* url;
    bool gesture;
    bool opened;
  } cases[] = {
      {"http://127.0.0.1:18733/portal/", true, true},
      {"https://example.test/help", true, true},
      {"https://example.test/help", false, false},  // not asked for by the player
      {"file:///C:/Windows/notepad.exe", true, false},
      {"app://exitgame", true, false},
      {"", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    app.shellOpens.clear();
    forms.journal.clear();
    bool processed = false;
    browsers.current->events->NewWindow(c.url, c.gesture, processed);
    EXPECT_TRUE(processed) << "the browser never opens a window of its own";
    ASSERT_EQ(app.shellOpens.size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(app.shellOpens[0].first, c.url);
    }
    EXPECT_TRUE(login.IsLoaded()) << "a new window is no command";
    EXPECT_TRUE(forms.journal.empty());
  }
}

TEST_F(LoginFixture, ButtonsAndPressesOnTheSurfaces) {
  LoginFrm login(Services(), browsers, Links(nullptr));
  login.Load();
  Arrive();

  Login()->Click(LoginFrm::kMiniBtnBounds);
  // The background is the window that is minimised; it has the taskbar button and owns the login
  // window.
  EXPECT_TRUE(Bg()->minimized);
  EXPECT_TRUE(login.IsLoaded());

  // The first argument is the mouse button. The press with button 2 leaves the count at 1.
  Bg()->events->OnMouseDown(1, {10, 10});
  EXPECT_EQ(Bg()->drags, 1);
  Bg()->events->OnMouseDown(2, {10, 10});
  EXPECT_EQ(Bg()->drags, 1) << "only the left button drags";
  Login()->events->OnMouseDown(1, {5, 5});
  EXPECT_EQ(Login()->drags, 1);

  Login()->Click(LoginFrm::kCloseBtnBounds);
  EXPECT_FALSE(login.IsLoaded());
  EXPECT_FALSE(login.Background().IsLoaded());
  EXPECT_EQ(app.ends, 0) << "the process ends by itself when no window is left";
}

TEST_F(LoginFixture, ClosingEitherWindowUnloadsTheWholeLoginScreen) {
  for (const char* which : {"bg", "login"}) {
    SCOPED_TRACE(which);
    forms.RestartNames();
    LoginFrm login(Services(), browsers, Links(nullptr));
    login.Load();
    // Starts as true, so the handler has to write false itself for the close to go on.
    bool cancel = true;
    forms.Find(which)->events->OnQueryClose(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_FALSE(login.IsLoaded());
    EXPECT_FALSE(login.Background().IsLoaded());
    EXPECT_TRUE(forms.live.empty());
  }
}

TEST_F(LoginFixture, OpenedFromTheGameTheLoginShowsAtOnceAndTheBackgroundOnArrival) {
  LoginFrm login(Services(), browsers, Links(nullptr));
  // Show, unlike Load, makes the login window visible without waiting for the page; the background
  // still waits.
  login.Show();
  EXPECT_TRUE(Login()->visible);
  EXPECT_FALSE(Bg()->visible);
  EXPECT_EQ(Login()->owner, Bg()->Handle()) << "owned by the background, not by the game";

  Arrive();
  EXPECT_TRUE(Bg()->visible);

  // Closing it leaves the game: nothing ends the process.
  Login()->Click(LoginFrm::kCloseBtnBounds);
  EXPECT_FALSE(login.IsLoaded());
  EXPECT_EQ(app.ends, 0);
  EXPECT_TRUE(app.messageBoxes.empty());

  // A second session loads afresh and waits for its own page again.
  forms.RestartNames();
  // The same object is used again after its first session saw a page arrive. That must be
  // forgotten on unload, or the background would show at once.
  login.Show();
  EXPECT_FALSE(Bg()->visible);
  browsers.Navigate("app://loadgame|http://127.0.0.1:18732/game/?account=brenna|");
  EXPECT_EQ(game.urls, (std::vector<std::string>{"http://127.0.0.1:18732/game/?account=brenna"}));
  EXPECT_FALSE(login.IsLoaded());
}

TEST_F(LoginFixture, ALoginOpenedFromTheGameHasASpaceOfItsOwnThatGoesOnWithItsGameTab) {
  LoginFrm login(Services(), browsers, Links(nullptr));
  // The first login: the default space, handed on as the plain address.
  login.Load();
  Arrive();
  browsers.Navigate("app://loadgame|" + kGameURL + "|");
  EXPECT_EQ(forms.journal.back(), "game show");
  EXPECT_EQ(forms.journal[forms.journal.size() - 2], "game SetURL " + kGameURL);
  // One number for each browser created, with 0 for the default space.
  EXPECT_EQ(browsers.browserSpaces, (std::vector<int>{0}));

  // A further account: a space of its own, kept while that login is open.
  forms.RestartNames();
  login.Show();
  ASSERT_EQ(browsers.browserSpaces, (std::vector<int>{0, 1}));
  EXPECT_EQ(test::FakeBrowserFactory::SpaceNumber(login.Space().get()), 1);
  login.Show();  // open already: the same login, the same space
  EXPECT_EQ(browsers.browserSpaces, (std::vector<int>{0, 1}));
  const std::string brenna = "http://127.0.0.1:18732/game/?account=brenna";
  Arrive();
  browsers.Navigate("app://loadgame|" + brenna + "|");
  EXPECT_EQ(forms.journal[forms.journal.size() - 2], "game SetAccountURL " + brenna + " in space 1");
  // The login drops its reference when it hands the space over, so the game window's is the last
  // one, and resetting that ends the space.
  EXPECT_EQ(login.Space(), nullptr);
  EXPECT_TRUE(browsers.SpaceAlive(1)) << "the game's tab holds it";
  game.heldSpace.reset();
  EXPECT_FALSE(browsers.SpaceAlive(1)) << "nothing else keeps it";

  // A further login closed without logging in: its space ends with it.
  forms.RestartNames();
  login.Show();
  // Space 1 has ended by now, yet its number is not used again.
  EXPECT_EQ(browsers.browserSpaces.back(), 2);
  Login()->Click(LoginFrm::kCloseBtnBounds);
  EXPECT_FALSE(browsers.SpaceAlive(2));
  EXPECT_EQ(game.urls.size(), 2u);
}

TEST_F(LoginFixture, WhereThePlatformHasOneStoreAFurtherLoginUsesTheDefaultSpace) {
  // The factory now has no space to give. The login then takes the default one and hands over the
  // plain address with SetURL, as a first login does.
  browsers.spaces = false;
  LoginFrm login(Services(), browsers, Links(nullptr));
  login.Show();
  EXPECT_EQ(browsers.browserSpaces, (std::vector<int>{0}));
  Arrive();
  browsers.Navigate("app://loadgame|" + kGameURL + "|");
  EXPECT_EQ(forms.journal[forms.journal.size() - 2], "game SetURL " + kGameURL);
}

TEST_F(LoginFixture, EmptyPageEndsTheProcessAlsoWhenOpenedFromTheGame) {
  // There is no splash to end the process through, so the login has to reach the app without one.
  LoginFrm login(Services(), browsers, Links(nullptr));
  login.Show();
  browsers.Complete(kLoginURL, true, kLoginURL, true);
  EXPECT_EQ(app.messageBoxes.size(), 1u);
  EXPECT_EQ(app.ends, 1);
}

}  // namespace
}  // namespace brek
