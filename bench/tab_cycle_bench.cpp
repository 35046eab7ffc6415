// The client's own memory over tabs opened and closed: the main window with
// real WebKit pages from a devserver of its own, one tab kept, then a tab
// opened, loaded and closed again, 200 times. Prints the resident size and
// the heap in use after a warm-up and after the cycles (a figure for
// bench/README.md, not a timed test).
//
//   cd build/bench
//   ../../tools/with-private-net -- ../../tools/with-display --wm --dbus -- bin/tab_cycle_bench [cycles]
#include <malloc.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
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

namespace {

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double HeapMiB() {
  return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brek;
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 200;
  test::BrowserDevServer server;
  if (!server.Ok()) {
    std::fprintf(stderr, "the devserver did not start\n");
    return 1;
  }
  test::TempDir dir;
  plat::StdFileService files;
  gtk::WebKitBrowserFactory browsers;
  gtk::CairoGraphics graphics(test::GtkTestApp());
  gtk::GtkControlFactory controls(graphics);
  test::ScriptedHttp http;  // no update check reaches the network
  test::FakeSignatures signatures;
  const plat::Services services{test::GtkTestApp(), test::GtkTestApp(), http, files,
                                signatures,         plat::SteadyClock()};
  gtk::GtkMainPieces pieces(services, browsers, graphics, controls);
  MainWindowHooks hooks;
  hooks.settingsFile = dir.File("settings.ini");
  auto slot = std::make_unique<MainWindowSlot>(pieces.Ports(), hooks);
  WebMainFrm& w = slot->MainWindow();
  w.SetURL(server.Game("/game/?account=a"));
  w.Show();
  CTabItems& items = w.WebuTab()->TabItems();
  const auto loaded = [&] {
    auto* page = dynamic_cast<WebUrl*>(items.Item(1)->Form().get());
    WebKitWebView* view = WEBKIT_WEB_VIEW(static_cast<gtk::WebKitBrowser*>(page->wb())->View());
    return webkit_web_view_get_estimated_load_progress(view) == 1.0 && !webkit_web_view_is_loading(view);
  };
  const auto cycle = [&](int i) {
    w.OpenGameTab(server.Game("/game/?account=cycle" + std::to_string(i)));
    test::PumpUntil(loaded, 10000);
    items.Remove(1);
    test::PumpUntil([] { return !gtk_events_pending(); }, 1000);
  };
  constexpr int kWarmUp = 10;
  for (int i = 0; i < kWarmUp; ++i) cycle(-1 - i);
  test::PumpFor(500);
  const double rss0 = ResidentMiB(), heap0 = HeapMiB();
  for (int i = 0; i < cycles; ++i) cycle(i);
  test::PumpFor(500);
  const double rss1 = ResidentMiB(), heap1 = HeapMiB();
  std::printf("tab cycles: %d after %d warm-up\n", cycles, kWarmUp);
  std::printf("resident: %.1f -> %.1f MiB (%+.1f KiB per cycle)\n", rss0, rss1,
              (rss1 - rss0) * 1024 / cycles);
  std::printf("heap in use: %.1f -> %.1f MiB (%+.1f KiB per cycle)\n", heap0, heap1,
              (heap1 - heap0) * 1024 / cycles);
  w.m_bExit = true;
  w.Unload();
  return 0;
}
