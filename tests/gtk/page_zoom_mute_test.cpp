// The main window on Linux with real WebKit pages: the zoom keys reach the
// current tab's view and are written to the settings file, hiding the window
// mutes every tab's view, and a tab opened and closed again leaves nothing
// behind (under the sanitizer build a lost block is a LeakSanitizer report,
// and so a failure of the suite).
#include <gtest/gtest.h>

#include <webkit2/webkit2.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "backend/gtk/browser_webkit.h"
#include "backend/gtk/button_host.h"
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/main_window_parts.h"
#include "fakes/fake_signatures.h"
#include "fakes/scripted_http.h"
#include "fakes/test_files.h"
#include "gtk/browser_devserver.h"
#include "gtk/gtk_test_env.h"
#include "platform/services.h"
#include "tabstrip/tab_item.h"

namespace brek {
namespace {

class MainWindowPages : public ::testing::Test {
 protected:
  MainWindowPages()
      : graphics(test::GtkTestApp()), controls(graphics), pieces(services, browsers, graphics, controls) {
    MainWindowHooks hooks;
    hooks.settingsFile = dir.File("settings.ini");
    main = std::make_unique<MainWindowSlot>(pieces.Ports(), hooks);
  }
  WebKitWebView* View(int tab) {
    auto items = main->MainWindow().WebuTab();
    auto item = items->TabItems().Item(tab);
    auto* page = dynamic_cast<WebUrl*>(item->Form().get());
    return WEBKIT_WEB_VIEW(static_cast<gtk::WebKitBrowser*>(page->wb())->View());
  }
  GtkWindow* Window() { return GTK_WINDOW(reinterpret_cast<GtkWidget*>(main->MainWindow().hWnd())); }
  // The view has loaded and its tab has taken the completion, which comes
  // once the page was asked about its document (and sets the site's zoom).
  bool Loaded(int tab) {
    WebKitWebView* view = View(tab);
    return webkit_web_view_get_estimated_load_progress(view) == 1.0 && !webkit_web_view_is_loading(view) &&
           !main->MainWindow().WebuTab()->TabItems().Item(tab)->Loading();
  }

  test::BrowserDevServer server;
  test::TempDir dir;
  plat::StdFileService files;
  gtk::WebKitBrowserFactory browsers;
  gtk::CairoGraphics graphics;
  gtk::GtkControlFactory controls;
  test::ScriptedHttp http;  // no update check reaches the network
  test::FakeSignatures signatures;
  const plat::Services services{test::GtkTestApp(), test::GtkTestApp(), http, files,
                                signatures,         plat::SteadyClock()};
  gtk::GtkMainPieces pieces;
  std::unique_ptr<MainWindowSlot> main;
};

TEST_F(MainWindowPages, HidingMutesEveryViewAndShowingRestoresThem) {
  ASSERT_TRUE(server.Ok());
  WebMainFrm& w = main->MainWindow();
  w.SetURL(server.Game("/game/?account=a"));
  w.SetURL(server.Game("/game/?account=b"));
  w.Show();
  ASSERT_TRUE(
      test::PumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(Window())) && Loaded(0) && Loaded(1); }));
  EXPECT_FALSE(webkit_web_view_get_is_muted(View(0)));
  w.ToggleVisible();
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(Window())));
  EXPECT_TRUE(webkit_web_view_get_is_muted(View(0)));
  EXPECT_TRUE(webkit_web_view_get_is_muted(View(1)));
  w.ToggleVisible();
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(Window())));
  EXPECT_FALSE(webkit_web_view_get_is_muted(View(0)));
  EXPECT_FALSE(webkit_web_view_get_is_muted(View(1)));
}

TEST_F(MainWindowPages, TheZoomKeysZoomTheCurrentViewAndAreWrittenDown) {
  ASSERT_TRUE(server.Ok());
  WebMainFrm& w = main->MainWindow();
  w.SetURL(server.Game("/game/?account=a"));
  w.SetURL(server.Game("/game/tall.html"));  // selected
  w.Show();
  gtk_window_present(Window());
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_window_has_toplevel_focus(Window()) == TRUE; }));
  // Both pages loaded first: a page of the site that arrives after the
  // zoom was written down takes the site's zoom, as it should.
  ASSERT_TRUE(test::PumpUntil([&] { return Loaded(0) && Loaded(1); }));
  // The window manager's focus has come to rest: the keys go to this window.
  ASSERT_TRUE(test::PumpUntilWindowManagerCaughtUp(GTK_WIDGET(Window())));
  test::RunX("xdotool key ctrl+equal ctrl+equal");
  EXPECT_TRUE(test::PumpUntil([&] { return webkit_web_view_get_zoom_level(View(1)) > 1.2; }, 3000));
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(View(1)), 1.25);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(View(0)), 1.0) << "only the current tab";
  std::stringstream text;
  text << std::ifstream(dir.File("settings.ini")).rdbuf();
  EXPECT_NE(text.str().find("127.0.0.1:" + server.Game("").substr(17) + "=125\n"), std::string::npos)
      << text.str();
  test::RunX("xdotool key ctrl+0");
  EXPECT_TRUE(test::PumpUntil([&] { return webkit_web_view_get_zoom_level(View(1)) == 1.0; }, 3000));
}

TEST_F(MainWindowPages, ATabOpenedLoadedAndClosedLeavesNothingBehind) {
  ASSERT_TRUE(server.Ok());
  // Away from the strip, wherever an earlier test left it: a tab under the
  // pointer draws its caption in one more face.
  ASSERT_EQ(test::RunX("xdotool mousemove --sync 0 0"), 0);
  WebMainFrm& w = main->MainWindow();
  w.SetURL(server.Game("/game/?account=a"));
  w.Show();
  CTabItems& items = w.WebuTab()->TabItems();
  ASSERT_TRUE(test::PumpUntil([&] { return Loaded(0); }, 10000));
  test::PumpUntil([] { return !gtk_events_pending(); }, 1000);
  // The strip keeps its captions laid out; a closed tab's are dropped.
  const auto* captions = dynamic_cast<const gtk::CairoCanvas*>(w.WebuTab()->ItemBuffer());
  ASSERT_NE(captions, nullptr);
  // The first cycle draws the first tab in every state it takes (in front,
  // behind another, loading or not): what is kept after it is the most
  // that any later cycle may leave.
  std::size_t keptBefore = 0;
  for (int i = 0; i < 12; ++i) {
    const std::string address = server.Game("/game/?account=cycle" + std::to_string(i));
    w.OpenGameTab(address);
    ASSERT_EQ(items.Count(), 2);
    // Loaded with its title shown, so that every part of a page has run.
    ASSERT_TRUE(test::PumpUntil([&] { return Loaded(1); }, 10000)) << i;
    // Closed as its close box closes it.
    bool cancel = false;
    w.WebuTab_OnItemColose(1, cancel);
    ASSERT_FALSE(cancel);
    ASSERT_TRUE(items.Remove(1));
    ASSERT_EQ(items.Count(), 1);
    test::PumpUntil([] { return !gtk_events_pending(); }, 1000);
    if (i == 0) {
      keptBefore = captions->KeptTexts();
      ASSERT_GT(keptBefore, 0u);
      continue;
    }
    EXPECT_LE(captions->KeptTexts(), keptBefore) << "after closing tab " << i;
  }
  w.m_bExit = true;
  w.Unload();
  test::PumpUntil([] { return !gtk_events_pending(); }, 1000);
}

}  // namespace
}  // namespace brek
