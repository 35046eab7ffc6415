/*
 * Runs the start-up window against fakes and compares what it did to the screen, the shell and the
 * hooks. The fixture's hooks write into one list, calls, so the order of update check, posting and
 * login load is compared as a whole. The post hook only queues its task and RunPosted plays the
 * later turn of the message loop, so a test can look at the state in between, or unload the window
 * before the task runs.
 */
#include "app/load_frm.h"

#include <gtest/gtest.h>

#include "app/public_data.h"
#include "fakes/fake_app.h"
#include "fakes/fake_signatures.h"
#include "fakes/scripted_http.h"
#include "fakes/test_files.h"

namespace brek {
namespace {

struct LoadFrmFixture : ::testing::Test {
  test::FakeApp app;
  test::FakeFormFactory forms;
  std::vector<std::string> calls;

  test::ScriptedHttp http;
  test::TestFiles files;
  test::FakeSignatures signatures;
  plat::Services Services() { return {app, forms, http, files, signatures, plat::SteadyClock()}; }
  LoadFrm::Hooks Hooks() {
    return {[this](LoadFrm&) { calls.push_back("update check"); },
            [this](LoadFrm& f) {
              // The form is tested for null first, because PlatformForm() gives null once the
              // window has been unloaded.
              calls.push_back(std::string("load login, splash visible=") +
                              (f.PlatformForm() && f.PlatformForm()->IsVisible() ? "yes" : "no"));
            },
            [this](std::function<void()> task) {
              calls.push_back("post");
              posted.push_back(std::move(task));
            }};
  }
  void RunPosted() {
    // The list is moved out before the loop, so a task that posts again adds to the emptied member
    // and not to the vector being walked; it then waits for the next RunPosted.
    auto tasks = std::move(posted);
    for (auto& task : tasks) task();
  }
  std::vector<std::function<void()>> posted;
};

TEST_F(LoadFrmFixture, OfflineShowsOnlyTheMessageAndEnds) {
  app.online = false;
  LoadFrm frm(Services(), Hooks());
  frm.Start();

  ASSERT_EQ(app.messageBoxes.size(), 1u);
  EXPECT_EQ(app.messageBoxes[0].text, "未能连接到服务器，请检查网络连接是否正常！");
  EXPECT_EQ(app.messageBoxes[0].icon, plat::MsgIcon::Warning);
  EXPECT_EQ(app.messageBoxes[0].buttons, plat::MsgButtons::Ok);
  EXPECT_EQ(app.messageBoxes[0].title, "提示");
  EXPECT_EQ(app.ends, 1);
  EXPECT_EQ(frm.GetState(), LoadFrm::State::Ended);
  EXPECT_TRUE(calls.empty()) << "no update check and no login offline";
  EXPECT_TRUE(forms.created.empty());
}

TEST_F(LoadFrmFixture, NormalStartChecksThenShowsTheCentredSplash) {
  LoadFrm frm(Services(), Hooks());
  frm.Start();

  // The splash is on screen before the login window starts to load, on a
  // later turn of the message loop.
  EXPECT_EQ(calls, (std::vector<std::string>{"update check", "post"}));
  ASSERT_EQ(forms.created.size(), 1u);
  EXPECT_EQ(forms.created[0]->options.clientSize, (Size{356, 122}));
  EXPECT_EQ(forms.journal, (std::vector<std::string>{"create", "layered 102", "centre", "show"}));
  EXPECT_EQ(frm.GetState(), LoadFrm::State::SplashShown);
  RunPosted();
  EXPECT_EQ(calls, (std::vector<std::string>{"update check", "post", "load login, splash visible=yes"}));
  EXPECT_EQ(app.ends, 0);
  EXPECT_TRUE(app.messageBoxes.empty());
}

TEST_F(LoadFrmFixture, WithoutPostingTheLoginLoadsAtOnceAfterTheSplashIsShown) {
  auto hooks = Hooks();
  // With no post hook the load runs inside Start itself, so RunPosted is not needed here; the
  // "visible=yes" entry proves that the splash was shown first.
  hooks.post = nullptr;
  LoadFrm frm(Services(), hooks);
  frm.Start();
  EXPECT_EQ(calls, (std::vector<std::string>{"update check", "load login, splash visible=yes"}));
}

TEST_F(LoadFrmFixture, ALoginLoadPostedBeforeTheSplashClosedDoesNothing) {
  LoadFrm frm(Services(), Hooks());
  frm.Start();
  // The task is still queued when the window closes and runs afterwards. It has to notice the
  // closed state itself, since nothing takes it off the queue.
  frm.Unload();
  RunPosted();
  EXPECT_EQ(calls, (std::vector<std::string>{"update check", "post"}));
}

TEST_F(LoadFrmFixture, WebSwitchOpensThePortalAfterTheUpdateCheckAndEnds) {
  app.commandLine = "/web";
  LoadFrm frm(Services(), Hooks());
  frm.Start();

  EXPECT_EQ(calls, (std::vector<std::string>{"update check"}));
  ASSERT_EQ(app.shellOpens.size(), 1u);
  EXPECT_EQ(app.shellOpens[0].first, PortalURL);
  EXPECT_EQ(app.shellOpens[0].second, "");
  EXPECT_EQ(app.ends, 1);
  EXPECT_TRUE(forms.created.empty()) << "no window with /web";
}

TEST_F(LoadFrmFixture, OnlyTheExactSwitchCounts) {
  for (const char* line : {"/WEB", "/Web", " /web", "/web ", "/web2", "web", "-web", "/web /web", "x"}) {
    // Each line gets its own app and form factory, so a shell call or window left by an earlier
    // line cannot count for a later one. The hooks are all empty, which Start has to accept.
    test::FakeApp other;
    other.commandLine = line;
    test::FakeFormFactory f;
    LoadFrm frm({other, f, http, files, signatures, plat::SteadyClock()}, {});
    frm.Start();
    EXPECT_TRUE(other.shellOpens.empty()) << line;
    EXPECT_EQ(frm.GetState(), LoadFrm::State::SplashShown) << line;
  }
  EXPECT_TRUE(IsWebSwitch("/web"));
}

TEST_F(LoadFrmFixture, AnUpdateCheckThatEndsTheProcessStopsStartUp) {
  // The hook ends the process from inside Start. Start goes on running after the hook returns, so
  // it has to check for this before it creates the splash.
  LoadFrm frm(Services(), {[](LoadFrm& f) { f.EndProcess(); }, nullptr, nullptr});
  frm.Start();
  EXPECT_EQ(app.ends, 1);
  EXPECT_TRUE(forms.created.empty());
}

TEST_F(LoadFrmFixture, UnloadReleasesTheSurfaceAndTheWindow) {
  LoadFrm frm(Services(), Hooks());
  frm.Start();
  frm.Unload();
  EXPECT_EQ(frm.GetState(), LoadFrm::State::Closed);
  EXPECT_EQ(frm.PlatformForm(), nullptr);
  // Start alone leaves four journal entries, so stepping back two from the end stays in range. The
  // layered surface has to be released before its window is destroyed.
  const std::vector<std::string> tail(forms.journal.end() - 2, forms.journal.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"release layered", "destroy"}));
}

}  // namespace
}  // namespace brek
