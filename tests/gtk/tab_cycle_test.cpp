// Tabs opened and closed again in the main window with real WebKit pages:
// a closed tab leaves nothing behind, neither its caption laid out in the
// strip nor a block it lost (under the sanitizer build a lost block is a
// LeakSanitizer report, and so a failure of the suite).
#include <gtest/gtest.h>

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "backend/gtk/browser_webkit.h"
#include "backend/gtk/button_host.h"
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/main_window_parts.h"
#include "fakes/test_files.h"
#include "gtk/browser_devserver.h"
#include "gtk/gtk_test_env.h"
#include "platform/services.h"
#include "tabstrip/tab_item.h"

namespace brek {
namespace {

class TabCycle : public ::testing::Test {
 protected:
  TabCycle() : graphics(test::GtkTestApp()), controls(graphics), pieces(graphics, controls) {
    services.app = &test::GtkTestApp();
    services.forms = &test::GtkTestApp();
    services.browsers = &browsers;
    services.files = &files;
    services.buttons = &controls;
    services.frames = &controls;
    MainParts hooks;
    hooks.settingsFile = dir.File("settings.ini");
    main = std::make_unique<MainWindowSlot>(services, pieces.Parts(services), hooks, pieces.Ports());
  }
  WebKitWebView* View(int tab) {
    auto item = main->Window().WebuTab()->TabItems().Item(tab);
    auto* page = dynamic_cast<WebUrl*>(item->Form().get());
    return WEBKIT_WEB_VIEW(static_cast<gtk::WebKitBrowser*>(page->wb())->View());
  }
  bool Loaded(int tab) {
    WebKitWebView* view = View(tab);
    return webkit_web_view_get_estimated_load_progress(view) == 1.0 && !webkit_web_view_is_loading(view);
  }

  test::BrowserDevServer server;
  test::TempDir dir;
  plat::StdFileService files;
  gtk::WebKitBrowserFactory browsers;
  gtk::CairoGraphics graphics;
  gtk::GtkControlFactory controls;
  plat::Services services;
  gtk::GtkMainPieces pieces;
  std::unique_ptr<MainWindowSlot> main;
};

TEST_F(TabCycle, ATabOpenedLoadedAndClosedLeavesNothingBehind) {
  ASSERT_TRUE(server.Ok());
  WebMainFrm& w = main->Window();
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
