// The tab's own error page: what the engines' reports mean, the page made
// from the carried markup, and a tab that shows it, retries and marks its
// loading.
#include "mainwindow/error_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/fake_main_parts.h"
#include "mainwindow/web_main_frm.h"
#include "mainwindow/web_url.h"
#include "tabstrip/tab_item.h"

namespace brek {
namespace {

// Checks the way from an engine's failure report to the page a player sees. ClassifyFailure turns
// domain, code and empty-body flag into a LoadFailure, FailureWords gives its text, and
// ErrorPageHtml fills the markup with it. The later tests send the same reports through a fake
// browser's events into a real tab and watch what it shows, loads and cancels. This helper reads
// the markup from the resource folder as raw bytes; a file that cannot be opened gives an empty
// string, so callers should check for that.
std::string CarriedMarkup() {
  std::ifstream in(std::string(BREKMOOR_RESOURCE_DIR) + "/error_page.html", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ErrorPage, EngineReportsMeanWhatWentWrong) {
  // The domain decides how the code is read: 1 is Other from g-io-error-quark but HostUnknown from
  // g-resolver-error-quark. None means that the tab keeps whatever it shows. The casts are there
  // because codes such as 0x800C0004 do not fit a positive 32-bit signed number.
  struct Case {
    const char* domain;
    std::int32_t code;
    LoadFailure expected;
  } cases[] = {
      // The control's status codes.
      {"inet", static_cast<std::int32_t>(0x800C0004), LoadFailure::Refused},
      {"inet", static_cast<std::int32_t>(0x800C0005), LoadFailure::HostUnknown},
      {"inet", static_cast<std::int32_t>(0x800C000B), LoadFailure::TimedOut},
      {"inet", static_cast<std::int32_t>(0x800C0008), LoadFailure::Other},
      {"inet", static_cast<std::int32_t>(0x80004004), LoadFailure::None},  // aborted
      {"inet", 404, LoadFailure::None},                                    // the server answered
      {"inet", 500, LoadFailure::None},
      // GIO and WebKit.
      {"g-io-error-quark", 39, LoadFailure::Refused},
      {"g-io-error-quark", 24, LoadFailure::TimedOut},
      {"g-io-error-quark", 28, LoadFailure::HostUnknown},
      {"g-io-error-quark", 37, LoadFailure::Unreachable},
      {"g-io-error-quark", 38, LoadFailure::Unreachable},
      {"g-io-error-quark", 19, LoadFailure::None},
      {"g-io-error-quark", 1, LoadFailure::Other},
      {"g-resolver-error-quark", 0, LoadFailure::HostUnknown},
      {"g-resolver-error-quark", 1, LoadFailure::HostUnknown},
      {"WebKitNetworkError", 302, LoadFailure::None},
      {"WebKitNetworkError", 300, LoadFailure::Other},
      {"WebKitPolicyError", 102, LoadFailure::None},
      {"WebKitPluginError", 204, LoadFailure::None},
      // The page's process ended under it: a crash, or ended for its memory.
      {plat::kPageProcessEnded, 0, LoadFailure::Other},
      {plat::kPageProcessEnded, 1, LoadFailure::Other},
      {"", 0, LoadFailure::Other},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyFailure({c.domain, c.code}), c.expected) << c.domain << " " << c.code;
}

// The server's answers: only a failure of the server that sent no page
// gets the client's page; whatever the server sent stays its own.
TEST(ErrorPage, OnlyAServerFailureWithoutABodyGetsTheClientsPage) {
  // Both conditions must hold, a status from 500 to 599 and no body. 499 and 599 test the two ends
  // of the range; 500 appears with and without a body.
  struct Case {
    std::int32_t status;
    bool emptyBody;
    LoadFailure expected;
  } cases[] = {
      {500, true, LoadFailure::ServerError}, {503, true, LoadFailure::ServerError},
      {599, true, LoadFailure::ServerError}, {500, false, LoadFailure::None},
      {502, false, LoadFailure::None},       {499, true, LoadFailure::None},
      {404, true, LoadFailure::None},        {404, false, LoadFailure::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyFailure({"http", c.status, c.emptyBody}), c.expected) << c.status << " " << c.emptyBody;
  // The control's status codes arrive as "inet" only for failures to connect.
  EXPECT_EQ(ClassifyFailure({"inet", 500, true}), LoadFailure::None);
}

TEST(ErrorPage, EachFailureHasItsOwnWords) {
  // None is left out, since it leads to no page and needs no words.
  const LoadFailure shown[] = {LoadFailure::Refused,     LoadFailure::HostUnknown, LoadFailure::TimedOut,
                               LoadFailure::Unreachable, LoadFailure::ServerError, LoadFailure::Other};
  for (LoadFailure a : shown) {
    EXPECT_FALSE(FailureWords(a).empty());
    for (LoadFailure b : shown) {
      if (a != b) {
        EXPECT_NE(FailureWords(a), FailureWords(b));
      }
    }
  }
  // The loop only proves that the texts differ; these lines catch two of them being swapped.
  EXPECT_NE(FailureWords(LoadFailure::Refused).find("拒绝"), std::string::npos);
  EXPECT_NE(FailureWords(LoadFailure::TimedOut).find("超时"), std::string::npos);
  EXPECT_NE(FailureWords(LoadFailure::HostUnknown).find("找不到"), std::string::npos);
}

TEST(ErrorPage, FieldsAreFilledOnceAndTheAddressIsEscaped) {
  // The tail holds two traps: a field nobody knows and an opening without an end. Both must come
  // out unchanged.
  const std::string markup =
      "<t>{{TITLE}}</t><p>{{REASON}}</p><p>{{ADDRESS}}</p>"
      "<a href=\"{{RETRY_URL}}\">{{RETRY}}</a>{{OTHER}}{{";
  // The address itself contains a field name. It must stay as text, so inserted values may not be
  // searched for fields again; a replacement run over the whole page for each field would fill it
  // in.
  const std::string page =
      ErrorPageHtml(markup, "http://h/x?a=1&b=\"2\"<script>'{{REASON}}'", LoadFailure::TimedOut);
  EXPECT_EQ(page, "<t>无法打开游戏页面</t><p>" + FailureWords(LoadFailure::TimedOut) +
                      "</p><p>http://h/x?a=1&amp;b=&quot;2&quot;&lt;script&gt;&#39;{{REASON}}&#39;</p>"
                      "<a href=\"app://retry\">重试</a>{{OTHER}}{{");
  EXPECT_EQ(HtmlEscape("a<b>&\"'c"), "a&lt;b&gt;&amp;&quot;&#39;c");
}

TEST(ErrorPage, TheCarriedMarkupHasEveryFieldAndTheRetryLink) {
  const std::string markup = CarriedMarkup();
  ASSERT_FALSE(markup.empty()) << "resources/error_page.html";
  for (const char* field : {"{{TITLE}}", "{{ADDRESS}}", "{{REASON}}", "{{RETRY}}", "{{RETRY_URL}}"})
    EXPECT_NE(markup.find(field), std::string::npos) << field;
  // This address has no braces, so any that remain in the page belong to a field left unfilled.
  const std::string page = ErrorPageHtml(markup, "http://127.0.0.1:9/game", LoadFailure::Refused);
  EXPECT_EQ(page.find("{{"), std::string::npos);
  EXPECT_NE(page.find("<title>无法打开游戏页面</title>"), std::string::npos);
  EXPECT_NE(page.find("href=\"app://retry\""), std::string::npos);
  EXPECT_NE(page.find("http://127.0.0.1:9/game"), std::string::npos);
}

// Opens a main window with one game tab on kGame and plays the engine's part by raising its events
// by hand. The fixture is declared before the window, which is built from its ports and hooks and
// so must be destroyed first.
class TabErrorPageTest : public ::testing::Test {
 protected:
  static constexpr char kGame[] = "http://127.0.0.1:18732/game?u=1";
  TabErrorPageTest() : main(f.Ports(), f.Hooks()) {
    const std::string markup = CarriedMarkup();
    const auto* bytes = reinterpret_cast<const std::byte*>(markup.data());
    // Stored under the type and id the client looks up, so the tab finds the same markup that
    // ships in the resource folder.
    f.app.resources[{kErrorPageType, kErrorPageId}] = std::vector<std::byte>(bytes, bytes + markup.size());
    main.Load();
    // Opens the game tab that Item, Page and Browser reach into; they cannot be used before it.
    main.SetURL(kGame);
  }
  CTabItem& Item() { return *main.WebuTab()->TabItems().Item(0); }
  // The cast pointer is gone on return, so the reference is good only as long as the tab holds its
  // form.
  WebUrl& Page() { return *std::static_pointer_cast<WebUrl>(Item().Form()); }
  test::FakeBrowser& Browser() { return *static_cast<test::FakeBrowser*>(Page().wb()); }
  // Reports a failure without saying anything about a body; tests that depend on the body raise
  // NavigateError themselves.
  void Fail(const char* url, const char* domain, std::int32_t code) {
    Browser().events->NavigateError(url, {domain, code});
  }

  test::MainFixture f;
  WebMainFrm main;
};

TEST_F(TabErrorPageTest, AFailedPageGivesWayToTheClientsOwn) {
  Fail("http://127.0.0.1:18732/game?u=1&x=<b>", "g-io-error-quark", 39);
  ASSERT_EQ(Browser().shown.size(), 1u);
  const auto& [html, base] = Browser().shown[0];
  // The base is the failed address exactly as reported, while the page's text carries it escaped.
  EXPECT_EQ(base, "http://127.0.0.1:18732/game?u=1&x=<b>");
  EXPECT_NE(html.find(FailureWords(LoadFailure::Refused)), std::string::npos);
  EXPECT_NE(html.find("game?u=1&amp;x=&lt;b&gt;"), std::string::npos);
  EXPECT_TRUE(Page().ShowsError());
}

TEST_F(TabErrorPageTest, WhatIsNoFailureLeavesThePageAlone) {
  Fail(kGame, "WebKitPolicyError", 102);
  Fail(kGame, "inet", 404);
  EXPECT_TRUE(Browser().shown.empty());
  EXPECT_FALSE(Page().ShowsError());
}

TEST_F(TabErrorPageTest, AnEmptyServerFailureGetsTheClientsPageAndTheServersOwnPageStays) {
  Browser().events->NavigateError(kGame, {"http", 500, false});
  EXPECT_TRUE(Browser().shown.empty());
  EXPECT_FALSE(Page().ShowsError());
  // The same tab, now with an empty answer: the earlier report with a body must not have left
  // anything behind that blocks this one.
  Browser().events->NavigateError(kGame, {"http", 502, true});
  ASSERT_EQ(Browser().shown.size(), 1u);
  EXPECT_NE(Browser().shown[0].first.find(FailureWords(LoadFailure::ServerError)), std::string::npos);
  EXPECT_TRUE(Page().ShowsError());
}

TEST_F(TabErrorPageTest, WithoutTheCarriedMarkupTheBrowsersPageStays) {
  // Emptied after the window has loaded, which shows that the markup is looked up when a page
  // fails and not kept from start-up.
  f.app.resources.clear();
  Fail(kGame, "g-io-error-quark", 39);
  EXPECT_TRUE(Browser().shown.empty());
  EXPECT_FALSE(Page().ShowsError());
}

TEST_F(TabErrorPageTest, RetryAndF5LoadTheGameAddressAgain) {
  // The tab's page moved on before it failed: retry still goes to the game.
  Fail("http://127.0.0.1:18732/elsewhere", "g-io-error-quark", 24);
  // Forgets the navigation from the set-up, so that only the retry's own is compared.
  Browser().navigations.clear();
  bool cancel = false;
  Browser().events->BeforeNavigate2(kRetryAddress, cancel);
  // The engine must not follow the link itself, as the client answers it by loading the game
  // address.
  EXPECT_TRUE(cancel);
  EXPECT_EQ(Browser().navigations, std::vector<std::string>{kGame});
  // The mark goes as soon as the retry starts, without waiting for the page to arrive.
  EXPECT_FALSE(Page().ShowsError());

  // Fails once more, because the retry has already cleared the error state that F5 is to be tested
  // in.
  Fail(kGame, "g-io-error-quark", 24);
  Browser().navigations.clear();
  Item().Form()->RefreshPage();
  EXPECT_EQ(Browser().navigations, std::vector<std::string>{kGame});
  // With the error page up, F5 is a new navigation and not an engine refresh. That navigation
  // clears the error state, so the next F5 is a plain refresh.
  EXPECT_EQ(Browser().refreshes, 0);
  // Once the game page is back, F5 refreshes it as always.
  Item().Form()->RefreshPage();
  EXPECT_EQ(Browser().refreshes, 1);
}

// Two rules are checked apart: addresses with the app scheme are cancelled whether or not an error
// page shows, and a retry needs both the error page and the exact address.
TEST_F(TabErrorPageTest, TheClientsAddressesAreNeverLoadedAndRetryOnlyActsOnTheErrorPage) {
  Browser().navigations.clear();
  struct Case {
    const char* url;
    bool cancelled;
  } cases[] = {
      {"app://retry", true},  // no error page showing: nothing to retry
      {"app://retry?u=http://elsewhere", true},
      {"app:retry", true},
      {"http://127.0.0.1:18732/game?u=2", false},
  };
  for (const Case& c : cases) {
    bool cancel = false;
    Browser().events->BeforeNavigate2(c.url, cancel);
    EXPECT_EQ(cancel, c.cancelled) << c.url;
  }
  EXPECT_TRUE(Browser().navigations.empty());
  // Brings up the error page, so that the inexact address below is turned down for its form alone.
  Fail(kGame, "inet", static_cast<std::int32_t>(0x800C0004));
  bool cancel = false;
  Browser().events->BeforeNavigate2("app://retry?u=http://elsewhere", cancel);
  EXPECT_TRUE(Browser().navigations.empty()) << "only the exact retry address retries";
}

TEST_F(TabErrorPageTest, TheTabIsMarkedFromLoadStartUntilArrivalOrFailure) {
  EXPECT_FALSE(Item().Loading());
  Browser().events->DownloadBegin();
  EXPECT_TRUE(Item().Loading());
  // The flag tells the page itself from a frame inside it; only the page's arrival ends the
  // loading mark.
  Browser().events->DocumentComplete("http://127.0.0.1:18732/frame", false);
  EXPECT_TRUE(Item().Loading()) << "a frame is not the page";
  Browser().events->DocumentComplete(kGame, true);
  EXPECT_FALSE(Item().Loading());

  // A second load, ended this time by a failure, which has to clear the mark just as an arrival
  // does.
  Browser().events->DownloadBegin();
  Fail(kGame, "g-io-error-quark", 39);
  EXPECT_FALSE(Item().Loading());
}

}  // namespace
}  // namespace brek
