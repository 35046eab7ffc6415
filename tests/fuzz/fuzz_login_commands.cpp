// The login page's navigations, one a line, reach the command routing of a
// shown login window. Whatever they hold, the main window only ever gets a
// web address (the text after the first "|"), exit wins over everything, and
// a navigation that is no command is never cancelled.
#include <string>

#include "app/game_window.h"
#include "app/login_frm.h"
#include "app/public_data.h"
#include "app/web_address.h"
#include "fakes/fake_app.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_signatures.h"
#include "fakes/scripted_http.h"
#include "fakes/test_files.h"
#include "fuzz_check.h"
#include "mainwindow/error_page.h"

namespace {

class RecordingGame : public brek::IGameWindow {
 public:
  std::vector<std::string> urls;
  void SetURL(std::string_view url) override { urls.emplace_back(url); }
  void Show() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brek::test::FakeApp app;
  app.tempPath.reset();  // no icon file is written
  brek::test::RecordingFormFactory forms;
  forms.names = {"login", "bg"};
  brek::test::FakeBrowserFactory browsers;
  RecordingGame game;
  brek::test::ScriptedHttp http;
  brek::test::TestFiles files;
  brek::test::FakeSignatures signatures;
  const brek::plat::Services services{app, forms, http, files, signatures, brek::plat::SteadyClock()};
  brek::LoginFrm login(services, browsers, {nullptr, [&]() -> brek::IGameWindow& { return game; }});

  for (std::string_view url : brek::fuzz::Lines(brek::fuzz::Text(data, size))) {
    if (!login.IsLoaded()) {
      forms.RestartNames();
      login.Load();
      const std::string page(brek::LoginPageURL);
      browsers.Complete(page, true, page);
    }
    const std::size_t before = game.urls.size();
    const bool cancelled = browsers.Navigate(url);
    const brek::LoginCommand command = brek::LoginCommandOf(url);
    // The client's error page's retry button is the login's own: taken, never loaded.
    if (url == brek::kRetryAddress) FUZZ_CHECK(cancelled && login.IsLoaded());
    if (command == brek::LoginCommand::None && url != brek::kRetryAddress)
      FUZZ_CHECK(!cancelled && login.IsLoaded());
    if (command == brek::LoginCommand::ExitGame) FUZZ_CHECK(cancelled && !login.IsLoaded());
    if (command == brek::LoginCommand::Minimize) FUZZ_CHECK(cancelled && login.IsLoaded());
    if (game.urls.size() > before) {
      FUZZ_CHECK(command == brek::LoginCommand::LoadGame && !cancelled && !login.IsLoaded());
      FUZZ_CHECK(game.urls.size() == before + 1);
      FUZZ_CHECK(brek::IsWebAddress(game.urls.back()));
      FUZZ_CHECK(game.urls.back() == *brek::GameAddressOf(url));
    } else if (command == brek::LoginCommand::LoadGame) {
      FUZZ_CHECK(cancelled && login.IsLoaded());
    }
    forms.journal.clear();
    app.log.clear();
  }
  return 0;
}
