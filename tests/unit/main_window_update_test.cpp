// The main window's update command while the player closes the window: the
// download lets window messages run after every block, and a close
// requested meanwhile runs there, in the middle of the command. The window
// unloads (its controls, the tool button whose click started the command
// among them); the command, its download object and the window object
// outlive that and finish. Under AddressSanitizer this shows that nothing
// unloaded is touched afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/public_data.h"
#include "app/update_check.h"
#include "fakes/fake_main_parts.h"
#include "fakes/fake_signatures.h"
#include "fakes/scripted_http.h"
#include "fakes/test_files.h"
#include "mainwindow/web_main_frm.h"

namespace brek {
namespace {

const std::string kManifestUrl(UpdateManifestURL);

std::string Manifest(const std::string& versionLine) {
  return versionLine + "\r\nBrekmoor|http://127.0.0.1:18731/gamehome/brek2/files/brekmoor|00ff\r\n";
}

// A press and release inside a skinned button, as the player clicks it.
void ClickButton(iButton& b) {
  b.OnMouseDown(1, 0, 10, 10);
  b.OnMouseUp(1, 0, 10, 10);
}

struct CloseWay {
  const char* name;
  std::function<void(WebMainFrm&)> close;
};

class MainWindowUpdateTest : public ::testing::TestWithParam<CloseWay> {
 protected:
  MainWindowUpdateTest() {
    f.app.version = {1, 2, 3};
    f.app.tempPath = dir.Path() + "/";
    f.app.AddResource("UPDATE", kUpdaterResource, "#!/bin/sh\necho stand-in updater\n");
    MainWindowHooks hooks = f.Hooks();
    // As the backends wire it: the command (and its download object) is
    // the main window holder's, the close after an accepted update goes
    // through the holder's window.
    hooks.checkForUpdate = MenuUpdateCommand(services, [this] {
      ++closeCalls;
      if (main) main->CloseConfirmed();
    });
    main = std::make_unique<WebMainFrm>(f.Ports(), hooks);
    main->SetURL("http://127.0.0.1:18732/game?u=1");
    main->Show();
    // The player confirms in the exit dialog.
    f.extras.onModal = [this](WindowHandle) {
      static_cast<MsgFrm*>(f.forms.forms.back()->events)->iButton1_Click();
    };
  }

  // The manifest arrives in small pieces, so the download pumps messages
  // several times; in the first pump the player closes the window.
  void Serve(const std::string& manifest) {
    served = manifest;
    auto script = test::HttpScript::Ok(manifest);
    script.pieces = {16, 16, 16, 16, 16, 16};
    http.scripts[kManifestUrl] = script;
    http.scripts[kManifestUrl + ".minisig"] =
        test::HttpScript::Ok(test::FakeSignature(UpdatePublicKey, manifest));
    f.app.duringDoEvents = [this] {
      if (closedAtRead) return;
      closedAtRead = http.reads;
      GetParam().close(*main);
      f.extras.RunPosted();  // the pump runs the close request
    };
  }

  // The player picks "更新" in the tool button's menu.
  void RunUpdateFromTheMenu() {
    f.extras.menuAnswer = kMenuUpdate;
    ClickButton(*main->Button(MainControl::web_tool));
  }

  test::MainFixture f;
  test::TempDir dir;
  test::ScriptedHttp& http = f.http;
  plat::Services services = f.Services();
  std::unique_ptr<WebMainFrm> main;
  std::string served;
  int closedAtRead = 0;
  int closeCalls = 0;
};

TEST_P(MainWindowUpdateTest, ClosedDuringTheDownloadTheWindowUnloadsAndTheCheckFinishes) {
  Serve(Manifest("version=1.2.3"));
  RunUpdateFromTheMenu();
  ASSERT_GT(closedAtRead, 0) << "the window was closed while the manifest was coming in";
  EXPECT_FALSE(main->IsLoaded());
  EXPECT_TRUE(main->m_bExit);
  EXPECT_EQ(f.extras.modals.size(), 1u) << "asked once";
  EXPECT_GT(http.reads, closedAtRead) << "the download went on after the close";
  EXPECT_EQ(dir.Read("update.txt"), served);
  ASSERT_EQ(f.app.messageBoxes.size(), 1u);
  EXPECT_EQ(f.app.messageBoxes[0].text, kUpToDateMessage);
  EXPECT_EQ(closeCalls, 0);
  f.extras.RunPosted();
  EXPECT_EQ(f.extras.modals.size(), 1u);
}

TEST_P(MainWindowUpdateTest, AnUpdateAcceptedAfterTheWindowClosedStartsTheUpdaterAndClosesNothingMore) {
  Serve(Manifest("version=2.0.0"));
  f.app.answers = {plat::MsgResult::Yes};
  RunUpdateFromTheMenu();
  ASSERT_GT(closedAtRead, 0);
  EXPECT_FALSE(main->IsLoaded());
  ASSERT_EQ(f.app.messageBoxes.size(), 1u);
  EXPECT_EQ(f.app.messageBoxes[0].text, kNewVersionMessage);
  EXPECT_EQ(f.app.shellOpens.size(), 1u);
  EXPECT_EQ(closeCalls, 1);
  EXPECT_TRUE(f.extras.posted.empty()) << "an unloaded window posts no second close";
  EXPECT_EQ(f.extras.modals.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    CloseWays, MainWindowUpdateTest,
    ::testing::Values(
        CloseWay{"CloseButton", [](WebMainFrm& w) { ClickButton(*w.Button(MainControl::web_close)); }},
        CloseWay{"LastTabsClose",
                 [](WebMainFrm& w) {
                   bool cancel = false;
                   w.WebuTab()->OnItemColose(0, cancel);
                   EXPECT_TRUE(cancel);
                 }},
        CloseWay{"MenuExit", [](WebMainFrm& w) { w.appmenu_Click(kMenuExit); }},
        CloseWay{"SystemClose", [](WebMainFrm& w) { EXPECT_TRUE(w.objStyle()->OnSystemClose()); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brek
