// The WebKit browser for real: the events the client relies on, against the
// devserver's pages.
#include "backend/gtk/browser_webkit.h"

#include <gtest/gtest.h>

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/gtk/hot_keys.h"
#include "backend/gtk/message_hooks.h"
#include "backend/gtk/webkit_spaces.h"
#include "backend/gtk/website_cache.h"
#include "gtk/browser_devserver.h"
#include "gtk/gtk_test_env.h"
#include "mainwindow/error_page.h"

namespace brek {
namespace {

struct Completion {
  std::string url;
  bool topLevel;
};

class Recorder : public plat::BrowserEvents {
 public:
  std::vector<std::string> navigations;
  std::vector<Completion> completions;
  std::vector<bool> emptyAtCompletion;
  std::vector<std::string> titles;
  std::vector<std::string> newWindows;
  std::vector<bool> newWindowGestures;
  int downloads = 0;
  std::string cancelContaining;  // navigations whose address contains this are cancelled
  std::function<void()> onNavigate;
  plat::Browser* browser = nullptr;
  std::vector<plat::NavigateFailure> failures;
  bool showErrorPage = false;  // the client's own page for a failure, as a tab shows it

  void BeforeNavigate2(std::string_view url, bool& cancel) override {
    navigations.emplace_back(url);
    if (!cancelContaining.empty() && url.find(cancelContaining) != std::string_view::npos) cancel = true;
    if (onNavigate) onNavigate();
  }
  void DownloadBegin() override { ++downloads; }
  void DocumentComplete(std::string_view url, bool topLevel) override {
    completions.push_back({std::string(url), topLevel});
    auto doc = browser ? browser->Document() : nullptr;
    emptyAtCompletion.push_back(!doc || doc->RootMarkupEmpty());
  }
  void TitleChange(std::string_view title) override { titles.emplace_back(title); }
  void NavigateError(std::string_view url, const plat::NavigateFailure& failure) override {
    failures.push_back(failure);
    if (showErrorPage && browser)
      ShowErrorPage(test::GtkTestApp(), *browser, url, ClassifyFailure(failure), "Recorder");
  }
  void NewWindow(std::string_view url, bool userGesture, bool& processed) override {
    newWindows.emplace_back(url);
    newWindowGestures.push_back(userGesture);
    processed = true;
  }
  bool TopCompleted() const {
    for (const auto& c : completions)
      if (c.topLevel) return true;
    return false;
  }
};

bool Seen(const std::vector<std::string>& urls, std::string_view part) {
  return std::any_of(urls.begin(), urls.end(),
                     [&](const std::string& u) { return u.find(part) != std::string::npos; });
}

constexpr Rect kHolder{20, 20, 20 + 731, 20 + 369};

// A browser of its own with its events.
struct Page {
  Recorder events;
  std::unique_ptr<plat::Browser> browser;
  WebKitWebView* View() const {
    return WEBKIT_WEB_VIEW(static_cast<gtk::WebKitBrowser*>(browser.get())->View());
  }
};

// What a script gives back in the page's own world, as text ("(failed)"
// when the page cannot answer).
std::string Evaluate(WebKitWebView* view, const char* script) {
  struct Answer {
    bool done = false;
    std::string text = "(failed)";
  } answer;
  GCancellable* cancellable = g_cancellable_new();
  webkit_web_view_evaluate_javascript(
      view, script, -1, nullptr, nullptr, cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* a = static_cast<Answer*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          gchar* text = jsc_value_to_string(value);
          a->text = text ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        if (error) g_error_free(error);
        a->done = true;
      },
      &answer);
  // The answer, or the page's failure, within the bound; else the call is
  // cancelled, which also ends it, before the answer leaves this frame.
  if (!test::PumpUntil([&] { return answer.done; }, 10000)) {
    ADD_FAILURE() << "no answer to " << script;
    g_cancellable_cancel(cancellable);
    while (!answer.done) g_main_context_iteration(nullptr, TRUE);
  }
  g_object_unref(cancellable);
  return answer.text;
}

class WebKitBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ok());
    plat::FormOptions options;
    options.clientSize = {800, 420};
    form = test::GtkTestApp().CreateForm(options, nullptr);
    form->SetBackColor(Rgb(10, 200, 30));
    panel = form->AddPanel(kHolder, Rgb(10, 200, 30), {});
    holder = panel->Handle();
    browser = factory.CreateBrowser(holder, &events);
    events.browser = browser.get();
    browser->Move({-1, -1, 750, 388});
    form->Move({40, 40});
    form->Show();
  }
  void TearDown() override {
    browser.reset();
    panel.reset();
    form.reset();
    test::PumpUntilSettled();
  }
  bool Load(const std::string& url) {
    events.completions.clear();
    browser->Navigate(url);
    return test::PumpUntil([&] { return events.TopCompleted(); }, 10000);
  }
  // A browser of the space (nothing: the default one) that has loaded url.
  std::unique_ptr<Page> Open(const std::shared_ptr<plat::BrowserSpace>& space, const std::string& url) {
    auto page = std::make_unique<Page>();
    page->browser = space ? factory.CreateBrowserIn(space, holder, &page->events)
                          : factory.CreateBrowser(holder, &page->events);
    page->events.browser = page->browser.get();
    page->browser->Navigate(url);
    EXPECT_TRUE(test::PumpUntil([&] { return page->events.TopCompleted(); }, 10000)) << url;
    return page;
  }

  test::BrowserDevServer server;
  gtk::WebKitBrowserFactory factory;
  Recorder events;
  std::unique_ptr<plat::Form> form;
  std::unique_ptr<plat::ChildWindow> panel;
  WindowHandle holder = 0;
  std::unique_ptr<plat::Browser> browser;
};

TEST_F(WebKitBrowserTest, NavigateReturnsAtOnceAndEveryFrameIsReportedBeforeAndAfter) {
  browser->Navigate(server.Game("/micro/frames.html"));
  EXPECT_TRUE(events.completions.empty()) << "loading is reported by the events only";
  ASSERT_TRUE(test::PumpUntil([&] { return events.TopCompleted(); }, 10000));

  const std::vector<std::string> pages = {"/micro/frames.html", "/micro/frame-a.html", "/micro/frame-b.html",
                                          "/micro/frame-c.html"};
  for (const auto& p : pages) {
    EXPECT_NE(std::find(events.navigations.begin(), events.navigations.end(), server.Game(p)),
              events.navigations.end())
        << "BeforeNavigate2 for " << p;
  }
  // Each frame completes before the top-level document, which comes last.
  ASSERT_EQ(events.completions.size(), 4u);
  for (std::size_t i = 0; i + 1 < events.completions.size(); ++i)
    EXPECT_FALSE(events.completions[i].topLevel);
  EXPECT_EQ(events.completions.back().url, server.Game("/micro/frames.html"));
  EXPECT_TRUE(events.completions.back().topLevel);
  EXPECT_GE(events.downloads, 1);
  ASSERT_TRUE(browser->Document());
  EXPECT_EQ(browser->Document()->URL(), server.Game("/micro/frames.html"));
}

TEST_F(WebKitBrowserTest, ACancelledFrameNavigationNeverCompletes) {
  events.cancelContaining = "frame-c.html";
  ASSERT_TRUE(Load(server.Game("/micro/frames.html")));
  ASSERT_TRUE(Seen(events.navigations, "frame-c.html"));
  // Every frame completes before the top-level document: the refused one had its chance.
  for (const auto& c : events.completions) EXPECT_EQ(c.url.find("frame-c.html"), std::string::npos);
  EXPECT_EQ(events.completions.size(), 3u);
}

TEST_F(WebKitBrowserTest, ACancelledTopNavigationKeepsThePage) {
  ASSERT_TRUE(Load(server.Game("/micro/")));
  events.cancelContaining = "commands.html";
  events.completions.clear();
  browser->Navigate(server.Game("/micro/commands.html"));
  ASSERT_TRUE(test::PumpUntil([&] { return Seen(events.navigations, "commands.html"); }, 10000));
  // A second browser asked for the same page afterwards has it complete: the
  // refused one, asked first, would have completed by then.
  Recorder witness;
  auto second = factory.CreateBrowser(holder, &witness);
  witness.browser = second.get();
  second->Navigate(server.Game("/micro/commands.html"));
  ASSERT_TRUE(test::PumpUntil([&] { return witness.TopCompleted(); }, 10000));
  EXPECT_TRUE(events.completions.empty());
  EXPECT_EQ(browser->Document()->URL(), server.Game("/micro/"));
}

struct EmptyCase {
  const char* path;
  bool empty;
};

TEST_F(WebKitBrowserTest, RootMarkupEmptinessIsKnownWhenTheDocumentCompletes) {
  const EmptyCase cases[] = {{"/micro/empty.html", true}, {"/micro/empty.xhtml", true}, {"/micro/", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(Load(server.Game(c.path)));
    ASSERT_FALSE(events.emptyAtCompletion.empty());
    EXPECT_EQ(events.emptyAtCompletion.back(), c.empty);
  }
}

TEST_F(WebKitBrowserTest, TitleChangesAreReported) {
  ASSERT_TRUE(Load(server.Game("/game/retitle.html?from=before&to=after&after=100")));
  EXPECT_TRUE(test::PumpUntil([&] { return !events.titles.empty() && events.titles.back() == "after"; }));
  EXPECT_NE(std::find(events.titles.begin(), events.titles.end(), "before"), events.titles.end());
}

TEST_F(WebKitBrowserTest, ANewWindowRequestCarriesItsAddressAndOpensNothing) {
  const std::string target = server.Portal("/news.html");
  ASSERT_TRUE(Load("data:text/html,<script>window.open('" + target + "')</script>"));
  ASSERT_TRUE(test::PumpUntil([&] { return !events.newWindows.empty(); }));
  EXPECT_EQ(events.newWindows[0], target);
}

// A window asked for on load is no gesture of the player's; one asked for
// by a click on the page is.
TEST_F(WebKitBrowserTest, ANewWindowRequestTellsWhetherThePlayersClickAskedForIt) {
  const std::string onLoad = server.Portal("/news.html?on=load");
  const std::string onClick = server.Portal("/news.html?on=click");
  ASSERT_TRUE(
      Load("data:text/html,<body style='margin:0'><div style='position:absolute;left:0;top:0;width:500px;"
           "height:300px;background:rgb(200,30,40)' onclick=\"window.open('" +
           onClick + "')\"></div><script>window.open('" + onLoad + "')</script>"));
  ASSERT_TRUE(test::PumpUntil([&] { return events.newWindows.size() == 1; }));
  // The window is where the window manager keeps it and drawn, so the click lands on the page.
  ASSERT_TRUE(test::PumpUntilWindowManagerCaughtUp(reinterpret_cast<GtkWidget*>(form->Handle())));
  ASSERT_TRUE(test::PumpUntilFrameDone(reinterpret_cast<GtkWidget*>(form->Handle())));
  const Rect b = form->Bounds();
  ASSERT_EQ(test::RunX("xdotool mousemove " + std::to_string(b.left + kHolder.left + 200) + " " +
                       std::to_string(b.top + kHolder.top + 150) + " click 1"),
            0);
  ASSERT_TRUE(test::PumpUntil([&] { return events.newWindows.size() == 2; }));
  EXPECT_EQ(events.newWindows, (std::vector<std::string>{onLoad, onClick}));
  EXPECT_EQ(events.newWindowGestures, (std::vector<bool>{false, true}));
}

TEST_F(WebKitBrowserTest, ScriptDialogsAreAnsweredUnseenWhileSilent) {
  browser->SetSilent(true);
  ASSERT_TRUE(
      Load("data:text/html,<title>t</title><script>onload=function(){alert('a');"
           "document.title='confirm:'+confirm('c');}</script>"));
  EXPECT_TRUE(
      test::PumpUntil([&] { return !events.titles.empty() && events.titles.back() == "confirm:false"; }));
}

// Any print dialog of this process is noted and cancelled, so that a test
// that fails does not wait on it.
gboolean CancelPrintDialogs(gpointer seen) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    if (std::string(G_OBJECT_TYPE_NAME(w->data)) == "GtkPrintUnixDialog" &&
        gtk_widget_get_visible(GTK_WIDGET(w->data))) {
      ++*static_cast<int*>(seen);
      gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
    }
  }
  g_list_free(windows);
  return G_SOURCE_CONTINUE;
}

TEST_F(WebKitBrowserTest, APagesPrintOpensNoDialogWhileSilentAndOneOtherwise) {
  for (const bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "silent" : "not silent");
    int dialogs = 0;
    const guint watch = g_timeout_add(50, CancelPrintDialogs, &dialogs);
    browser->SetSilent(silent);
    events.titles.clear();
    ASSERT_TRUE(
        Load("data:text/html,<title>-</title><script>onload=function(){window.print();"
             "document.title='printed';}</script>"));
    EXPECT_TRUE(test::PumpUntil([&] { return !events.titles.empty() && events.titles.back() == "printed"; }));
    // The page asks for the print before it writes its title, and this
    // process takes the page's requests in order: by the title, a dialog
    // has been asked for if it ever will be. The watch sees it on its next round.
    if (!silent) test::PumpUntil([&] { return dialogs == 1; });
    g_source_remove(watch);
    EXPECT_EQ(dialogs, silent ? 0 : 1);
  }
}

TEST_F(WebKitBrowserTest, RootOverflowIsSetByScript) {
  ASSERT_TRUE(
      Load("data:text/html,<title>-</title><script>setInterval(function(){"
           "document.title='o:'+document.documentElement.style.overflow;},30)</script>"));
  browser->Document()->SetRootOverflow("hidden");
  EXPECT_TRUE(test::PumpUntil([&] { return !events.titles.empty() && events.titles.back() == "o:hidden"; }));
}

TEST_F(WebKitBrowserTest, TheBrowserMayBeDestroyedFromItsOwnNavigationEvent) {
  ASSERT_TRUE(Load(server.Game("/micro/")));
  events.onNavigate = [&] {
    events.browser = nullptr;
    browser.reset();
  };
  browser->Navigate(server.Game("/micro/commands.html"));
  ASSERT_TRUE(test::PumpUntil([&] { return !browser; }));
  // The view's teardown runs from the main loop.
  EXPECT_TRUE(test::PumpUntil([&] {
    GList* kids = gtk_container_get_children(GTK_CONTAINER(reinterpret_cast<GtkWidget*>(holder)));
    g_list_free(kids);
    return kids == nullptr;
  })) << "the view left its holder";
}

// The client's handler failing is the same as no handler: the page loads,
// one line tells of it, and the events that follow still arrive.
TEST_F(WebKitBrowserTest, AFailingNavigationHandlerIsLoggedOnceAndThePageStillLoads) {
  int calls = 0;
  events.onNavigate = [&] {
    if (calls++ == 0) throw std::runtime_error("navigation handler failed");
  };
  testing::internal::CaptureStderr();
  const bool loaded = Load("data:text/html,<title>loaded</title>");
  const bool titled =
      test::PumpUntil([&] { return !events.titles.empty() && events.titles.back() == "loaded"; });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(titled);
  std::size_t lines = 0;
  for (std::size_t at = log.find("navigation handler failed"); at != std::string::npos;
       at = log.find("navigation handler failed", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_NE(log.find("Browser.BeforeNavigate2: navigation handler failed\n"), std::string::npos) << log;
}

// The view has no border to cut off: bounds beyond the holder's edges give
// it the holder's whole area, the page's first pixel at the holder's
// corner, and nothing of it beyond the holder. (A "#" would end a data
// address: the marker's rule is written "%23m".)
TEST_F(WebKitBrowserTest, BoundsBeyondTheHolderFillItToItsEdges) {
  ASSERT_TRUE(
      Load("data:text/html,<style>html,body{margin:0;background:rgb(200,30,40)}"
           "%23m{position:absolute;left:0;top:0;width:1px;height:1px;background:rgb(30,40,200)}"
           "</style><div id=m></div>"));
  const Rect b = form->Bounds();
  const int left = b.left + kHolder.left, top = b.top + kHolder.top;
  // Drawn once the page's colour is on the screen.
  ASSERT_TRUE(test::PumpUntil([&] { return test::ScreenPixel(left + 730, top + 368) == 0xC81E28u; }));
  EXPECT_EQ(test::ScreenPixel(left, top), 0x1E28C8u) << "page pixel (0, 0) at the holder's corner";
  EXPECT_EQ(test::ScreenPixel(left + 1, top + 1), 0xC81E28u);
  EXPECT_EQ(test::ScreenPixel(left + 730, top + 368), 0xC81E28u) << "the holder's last pixel shows the page";
  EXPECT_EQ(test::ScreenPixel(left + 731, top + 100), 0x0AC81Eu) << "the form's colour right of the holder";
  EXPECT_EQ(test::ScreenPixel(left + 100, top + 369), 0x0AC81Eu) << "and below it";
}

// Browsers of one space share an account's session cookie; another space,
// and the default one, see none of it. A space ends with its last browser
// and a new one starts signed out.
TEST_F(WebKitBrowserTest, BrowsersOfOneSpaceShareCookiesAndOtherSpacesSeeNone) {
  auto open = [&](const std::shared_ptr<plat::BrowserSpace>& space, const std::string& url) {
    return Open(space, url);
  };
  // Whose session a new browser of the space finds.
  auto session = [&](const std::shared_ptr<plat::BrowserSpace>& space) {
    auto page = open(space, server.Game("/game/session.html"));
    const auto& titles = page->events.titles;
    test::PumpUntil([&] { return !titles.empty() && titles.back() != "session: ?"; }, 5000);
    return titles.empty() ? std::string("(no title)") : titles.back();
  };

  // The default space lives as long as the test program: whatever an
  // earlier test signed in there is signed out first.
  {
    bool cleared = false;
    webkit_website_data_manager_clear(
        webkit_web_context_get_website_data_manager(gtk::WebKitSpace::DefaultContext()),
        WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr,
        [](GObject* manager, GAsyncResult* result, gpointer done) {
          webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
          *static_cast<bool*>(done) = true;
        },
        &cleared);
    ASSERT_TRUE(test::PumpUntil([&] { return cleared; }, 10000));
  }
  auto first = factory.NewSpace();
  auto second = factory.NewSpace();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first, second);
  auto aldric = open(first, server.Game("/game/?account=aldric"));
  EXPECT_EQ(session(first), "session: aldric");
  EXPECT_EQ(session(second), "session: none");
  EXPECT_EQ(session(nullptr), "session: none");

  auto brenna = open(second, server.Game("/game/?account=brenna"));
  auto corvin = open(nullptr, server.Game("/game/?account=corvin"));
  EXPECT_EQ(session(first), "session: aldric") << "the later logins left the first one signed in";
  EXPECT_EQ(session(second), "session: brenna");
  EXPECT_EQ(session(nullptr), "session: corvin");

  // The second space's last browser goes, and the space with it.
  std::weak_ptr<plat::BrowserSpace> gone = second;
  second.reset();
  EXPECT_FALSE(gone.expired()) << "its browser holds it";
  brenna.reset();
  test::PumpUntil([&] { return gone.expired(); });
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(gtk::WebKitSpace::LiveContexts().size(), 2u) << "the default context and the first space's";
  EXPECT_EQ(session(factory.NewSpace()), "session: none");
  EXPECT_EQ(session(first), "session: aldric");
}

// Tabs of one account are served by one web process: when it ends, every
// one of them hears of it and shows the client's error page with its retry.
// A tab of another account has a process of its own and keeps its page.
TEST_F(WebKitBrowserTest, TabsOfOneSpaceShareAWebProcessThatOtherSpacesDoNot) {
  struct Case {
    const char* what;
    bool ownSpace;
  };
  for (const Case& c : {Case{"the default space", false}, Case{"a space of its own", true}}) {
    SCOPED_TRACE(c.what);
    auto space = c.ownSpace ? factory.NewSpace() : nullptr;
    auto other = factory.NewSpace();
    auto first = Open(space, server.Game("/game/?account=aldric"));
    auto second = Open(space, server.Game("/game/?account=aldric&tab=2"));
    auto apart = Open(other, server.Game("/game/?account=brenna"));
    ASSERT_EQ(Evaluate(apart->View(), "window.brekMark = 'kept'"), "kept");
    for (Page* p : {first.get(), second.get()}) p->events.showErrorPage = true;

    webkit_web_view_terminate_web_process(first->View());
    for (Page* p : {first.get(), second.get()}) {
      ASSERT_TRUE(test::PumpUntil([&] { return !p->events.failures.empty(); }, 10000))
          << "every tab of the process hears that it ended";
      EXPECT_EQ(p->events.failures.front().domain, plat::kPageProcessEnded);
      EXPECT_TRUE(test::PumpUntil(
          [&] {
            return Evaluate(p->View(), "document.body ? document.body.innerText : ''").find("重试") !=
                   std::string::npos;
          },
          10000))
          << "the error page with its retry, not a blank";
    }
    EXPECT_EQ(Evaluate(apart->View(), "window.brekMark"), "kept") << "the other account's page lives on";
    EXPECT_TRUE(apart->events.failures.empty());
  }
}

// Clearing the cache reaches a further account's space too: its cached
// script is fetched again, and its session stays.
TEST_F(WebKitBrowserTest, ClearingTheCacheClearsASpaceOfItsOwnAndKeepsItsCookies) {
  auto space = factory.NewSpace();
  Recorder other;
  auto page = factory.CreateBrowserIn(space, holder, &other);
  const std::string run = std::to_string(g_get_monotonic_time());
  auto fetches = [&] {
    const std::string log = server.Log();
    const std::string needle = "/game/cached.js?v=" + run + "\"";
    std::size_t n = 0;
    for (auto at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
  };
  auto load = [&](const std::string& path) {
    other.completions.clear();
    page->Navigate(server.Game(path));
    return test::PumpUntil([&] { return other.TopCompleted(); }, 10000);
  };
  ASSERT_TRUE(load("/game/?account=brenna"));
  ASSERT_TRUE(load("/game/cached.html?v=" + run));
  ASSERT_TRUE(load("/game/cached.html?v=" + run + "&n=2"));
  ASSERT_EQ(fetches(), 1u) << "the script came from the cache the second time";
  EXPECT_TRUE(gtk::ClearWebsiteCache(10000));
  ASSERT_TRUE(load("/game/cached.html?v=" + run + "&n=3"));
  EXPECT_EQ(fetches(), 2u) << "fetched again after the clearing";
  other.titles.clear();
  ASSERT_TRUE(load("/game/session.html"));
  test::PumpUntil([&] { return !other.titles.empty() && other.titles.back() != "session: ?"; }, 5000);
  ASSERT_FALSE(other.titles.empty());
  EXPECT_EQ(other.titles.back(), "session: brenna");
}

// The zoom reaches the page's layout: its viewport holds fewer CSS pixels.
TEST_F(WebKitBrowserTest, TheZoomScalesThePageAndMutingSilencesTheView) {
  ASSERT_TRUE(
      Load("data:text/html,<title>-</title><script>setInterval(function(){"
           "document.title='w:'+innerWidth;},30)</script>"));
  auto width = [&] {
    const std::string t = events.titles.empty() ? "" : events.titles.back();
    return t.rfind("w:", 0) == 0 ? std::atoi(t.c_str() + 2) : 0;
  };
  ASSERT_TRUE(test::PumpUntil([&] { return width() > 0; }));
  const int plain = width();
  WebKitWebView* view = WEBKIT_WEB_VIEW(static_cast<gtk::WebKitBrowser*>(browser.get())->View());
  browser->SetZoom(150);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.5);
  EXPECT_TRUE(test::PumpUntil([&] { return std::abs(width() - plain * 2 / 3) <= 2; }))
      << plain << " " << width();
  browser->SetZoom(100);
  EXPECT_TRUE(test::PumpUntil([&] { return width() == plain; }));

  EXPECT_FALSE(webkit_web_view_get_is_muted(view));
  browser->SetMuted(true);
  EXPECT_TRUE(webkit_web_view_get_is_muted(view));
  browser->SetMuted(false);
  EXPECT_FALSE(webkit_web_view_get_is_muted(view));
}

// Ctrl + wheel over the page goes to its window instead of the page.
// A key as the X server hands it to the window, stamped with its own time.
void SendKey(GtkWidget* window, GdkEventType type, guint keyval, guint32 time, guint state = 0) {
  GdkEvent* e = gdk_event_new(type);
  e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  e->key.time = time;
  e->key.state = state;
  e->key.keyval = keyval;
  const gunichar c = gdk_keyval_to_unicode(keyval);
  e->key.string = c ? g_ucs4_to_utf8(&c, 1, nullptr, nullptr, nullptr) : g_strdup("");
  e->key.length = static_cast<gint>(strlen(e->key.string));
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  GdkDisplay* display = gdk_display_get_default();
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) && n > 0) {
    e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    e->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  e->key.is_modifier = keyval == GDK_KEY_Control_L ? 1 : 0;
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(e);
  gdk_event_free(e);
}

void TypeKey(GtkWidget* window, guint keyval, guint32& time) {
  SendKey(window, GDK_KEY_PRESS, keyval, time++);
  SendKey(window, GDK_KEY_RELEASE, keyval, time++);
}

// A page that the page's own script tells every key pressed in it.
std::string Heard(const Page& page) {
  return Evaluate(page.View(), "window.heard");
}

// A tab chosen by a chord moves the focus to another page before the first
// page has answered the chord's Ctrl, which its view then passes on from the
// window. The Ctrl goes back to the view it came from: the page that now has
// the focus does not hear it, and the first page hears the next key typed
// into it.
TEST_F(WebKitBrowserTest, AKeyAnsweredAfterTheFocusMovedGoesBackToTheViewItCameFrom) {
  auto first = Open(nullptr, server.Game("/game/tall.html"));
  auto second = Open(nullptr, server.Game("/game/tall.html"));
  for (Page* p : {first.get(), second.get()})
    ASSERT_EQ(Evaluate(p->View(),
                       "window.heard = '';"
                       "document.addEventListener('keydown', function (e) { heard += e.key + ' '; }); 'ok'"),
              "ok");
  GtkWidget* window = reinterpret_cast<GtkWidget*>(form->Handle());
  GtkWidget* firstView = GTK_WIDGET(first->View());
  GtkWidget* secondView = GTK_WIDGET(second->View());
  guint32 time = 1000;
  gtk_widget_grab_focus(firstView);
  SendKey(window, GDK_KEY_PRESS, GDK_KEY_Control_L, time++);
  // Before the first page has answered: nothing has run since.
  gtk_widget_grab_focus(secondView);
  SendKey(window, GDK_KEY_RELEASE, GDK_KEY_Control_L, time++, GDK_CONTROL_MASK);
  ASSERT_TRUE(test::PumpUntil([&] { return Heard(*first) == "Control "; }, 5000)) << Heard(*first);

  gtk_widget_grab_focus(firstView);
  TypeKey(window, GDK_KEY_b, time);
  EXPECT_TRUE(test::PumpUntil([&] { return Heard(*first) == "Control b "; }, 5000))
      << "the page the Ctrl came from hears the next key: " << Heard(*first);
  // Once a key typed into the second page later has reached it, so would
  // the Ctrl have.
  gtk_widget_grab_focus(secondView);
  TypeKey(window, GDK_KEY_c, time);
  ASSERT_TRUE(test::PumpUntil([&] { return Heard(*second).find('c') != std::string::npos; }, 5000));
  EXPECT_EQ(Heard(*second), "c ") << "the page that got the focus heard only its own key";
}

TEST_F(WebKitBrowserTest, CtrlWheelOverThePageReachesTheWindow) {
  ASSERT_TRUE(Load(server.Game("/game/tall.html")));
  gtk::GtkMessageHooks hooks;
  gtk::GtkHotKeys keys(hooks);
  std::vector<int> turns;
  auto watch = keys.WatchControlWheel(form->Handle(), [&](int notches) { turns.push_back(notches); });
  ASSERT_TRUE(watch);
  const Rect b = form->Bounds();
  test::RunX("xdotool mousemove " + std::to_string(b.left + 300) + " " + std::to_string(b.top + 200));
  ASSERT_TRUE(test::PumpUntilWindowManagerCaughtUp(reinterpret_cast<GtkWidget*>(form->Handle())));
  test::RunX("xdotool keydown ctrl click 4 click 4 click 5 keyup ctrl");
  EXPECT_TRUE(test::PumpUntil([&] { return turns.size() >= 3; }, 3000));
  int sum = 0;
  for (int t : turns) sum += t;
  EXPECT_EQ(sum, 1) << "two notches away, one back";
  // Without Ctrl the page scrolls and the window hears nothing.
  turns.clear();
  // Then a notch with Ctrl: once it has arrived, so would the one before.
  test::RunX("xdotool click 5 keydown ctrl click 4 keyup ctrl");
  ASSERT_TRUE(test::PumpUntil([&] { return !turns.empty(); }, 3000));
  EXPECT_EQ(turns, std::vector<int>{1}) << "the notch without Ctrl was not heard";
}

}  // namespace
}  // namespace brek
