// A game page opens new windows with any address: the browser never opens a
// window of its own, only what the address rule accepts reaches the system's
// browser (exactly as given) and only from the player's click or key, and no
// tab is added.
#include <chrono>
#include <memory>
#include <string>

#include "app/web_address.h"
#include "fakes/fake_main_parts.h"
#include "fuzz_check.h"
#include "mainwindow/web_main_frm.h"
#include "mainwindow/web_url.h"
#include "tabstrip/tab_item.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One main window with one tab serves every input.
  static brek::test::MainFixture* f = new brek::test::MainFixture;
  static brek::WebMainFrm* main = [] {
    auto* m = new brek::WebMainFrm(f->Ports(), f->Hooks());
    m->Load();
    // A second between requests, so the rate of new windows never decides.
    static auto now = brek::NewWindowGate::TimePoint{} + std::chrono::hours(1);
    m->NewWindows().SetClock([] { return now += std::chrono::seconds(1); });
    m->SetURL("http://127.0.0.1:18732/game/?account=aldric");
    return m;
  }();
  brek::CTabItems& items = main->WebuTab()->TabItems();
  const auto page = std::static_pointer_cast<brek::WebUrl>(items.Item(0)->Form());
  auto* browser = static_cast<brek::test::FakeBrowser*>(page->wb());

  // What the fixture records lives as long as one input: kept over millions
  // of runs, the log alone filled the fuzzer's memory.
  f->app.log.clear();
  for (std::string_view url : brek::fuzz::Lines(brek::fuzz::Text(data, size))) {
    f->app.shellOpens.clear();
    bool processed = false;
    browser->events->NewWindow(url, /*userGesture=*/false, processed);
    FUZZ_CHECK(processed && f->app.shellOpens.empty());  // nothing without the player
    browser->events->NewWindow(url, /*userGesture=*/true, processed);
    FUZZ_CHECK(processed);
    if (brek::IsWebAddress(url)) {
      FUZZ_CHECK(f->app.shellOpens.size() == 1);
      FUZZ_CHECK(f->app.shellOpens[0].first == url && f->app.shellOpens[0].second.empty());
    } else {
      FUZZ_CHECK(f->app.shellOpens.empty());
    }
    FUZZ_CHECK(items.Count() == 1);
  }
  return 0;
}
