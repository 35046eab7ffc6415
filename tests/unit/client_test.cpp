// The client's start-up as both backends run it: the message loop runs only
// once the splash is shown, and a login hands its game to the main window.
#include "app/client.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_main_parts.h"
#include "fakes/fake_signatures.h"
#include "fakes/scripted_http.h"
#include "fakes/test_files.h"

namespace brek {
namespace {

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override { f.app.tempPath = dir.Path() + "/"; }
  // The fixture's http has no server: the update check finds no manifest.
  MainWindowPorts Ports() { return f.Ports(); }

  test::TempDir dir;
  test::MainFixture f;
};

TEST_F(ClientTest, WithoutAConnectionTheProcessEndsAndTheLoopNeverRuns) {
  f.app.online = false;
  int loops = 0;
  EXPECT_EQ(RunClient(Ports(), {}, {}, [&] { return ++loops, 7; }), 0);
  EXPECT_EQ(loops, 0);
  EXPECT_EQ(f.app.ends, 1);
}

TEST_F(ClientTest, TheLoopRunsOnceTheSplashIsShownAndALoginOpensTheGameTab) {
  int loops = 0;
  bool tabOpened = false;
  const int code = RunClient(Ports(), {}, {}, [&] {
    ++loops;
    // The login page arrives, then the player picks a game.
    if (!f.browsers.Alive()) return 1;
    f.browsers.Complete("http://127.0.0.1/micro/", true, "http://127.0.0.1/micro/");
    f.browsers.Navigate("app://loadgame|http://127.0.0.1/game/1");
    tabOpened = f.tabStrips.last && f.tabStrips.last->Strip().TabItems().Count() == 1;
    return 3;
  });
  EXPECT_EQ(code, 3) << "the loop's exit code is the process's";
  EXPECT_EQ(loops, 1);
  EXPECT_TRUE(tabOpened);
  EXPECT_EQ(f.app.ends, 0);
}

}  // namespace
}  // namespace brek
