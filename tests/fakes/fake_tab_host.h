#pragma once
// A scripted window system for the tab strip and pages that record what
// the strip does to them.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/fake_frame.h"
#include "fakes/recording_canvas.h"
#include "platform/tab_host.h"
#include "tabstrip/itab.h"
#include "tabstrip/utab.h"

namespace brek::tabtest {

class FakeTabHost : public TabHost {
 public:
  // Page window operations, in order, e.g. "Adopt 11 in 900 640x480".
  std::vector<std::string> log;
  int presents = 0;
  int leaveRequests = 0;
  int stripHeight = 0;
  bool ownWindowWatched = false;
  std::vector<WindowHandle> watchedContainers;
  double scaleWidth = 600;
  bool runMode = true;
  bool parentFails = false;
  WindowHandle parentForm = 700;
  std::map<WindowHandle, Size> clientSizes;
  std::map<WindowHandle, Rect> windowRects;
  std::map<WindowHandle, std::uint32_t> styles;
  test::FakeScreen screen;
  RecordingGraphics graphics;
  // The window as the strip paints it on Present.
  RecordingCanvas window{"window", {0, 0}};
  uTab* strip = nullptr;

  WindowHandle Handle() const override { return 500; }
  WindowHandle ParentForm() const override {
    if (parentFails) throw std::runtime_error("no parent");
    return parentForm;
  }
  double ScaleWidth() const override { return scaleWidth; }
  void SetStripHeight(int height) override { stripHeight = height; }
  void Present() override {
    ++presents;
    if (strip) strip->PaintWindow(window);
  }
  void TrackMouseLeave() override { ++leaveRequests; }
  void WatchOwnWindow() override { ownWindowWatched = true; }
  void WatchContainer(WindowHandle container) override { watchedContainers.push_back(container); }
  bool RunMode() const override { return runMode; }
  plat::Graphics& Graphics() override { return graphics; }

  std::uint32_t SavedStyle(WindowHandle page) override {
    return styles.count(page) ? styles[page] : 0x00CF0000u;
  }
  Size ClientSize(WindowHandle container) override { return clientSizes[container]; }
  void Adopt(WindowHandle page, WindowHandle container, Size size) override {
    log.push_back("Adopt " + std::to_string(page) + " in " + std::to_string(container) + " " +
                  SizeText(size));
  }
  void ShowOnTop(WindowHandle page, Size size) override {
    log.push_back("ShowOnTop " + std::to_string(page) + " " + SizeText(size));
  }
  void MakeTopLevel(WindowHandle page, std::uint32_t savedStyle) override {
    log.push_back("MakeTopLevel " + std::to_string(page) + " style " + std::to_string(savedStyle));
  }
  const plat::Screen& Screen() const override { return screen; }
  Rect WindowRect(WindowHandle window) override { return windowRects[window]; }
  void MoveAndShow(WindowHandle window, Point p) override {
    log.push_back("MoveAndShow " + std::to_string(window) + " " + std::to_string(p.x) + "," +
                  std::to_string(p.y));
  }
  void Invalidate(WindowHandle window) override { log.push_back("Invalidate " + std::to_string(window)); }
  void Activate(WindowHandle window) override { log.push_back("Activate " + std::to_string(window)); }

  static std::string SizeText(Size s) { return std::to_string(s.cx) + "x" + std::to_string(s.cy); }
};

// A page that behaves like a real one: keeps its item from Initialize and
// lets go of it when it unloads; a second unload does nothing.
class FakeTabForm final : public ITabForm {
 public:
  explicit FakeTabForm(WindowHandle window) : window(window) {}
  WindowHandle hWnd() const override { return window; }
  void Initialize(IuTab& implement, const std::shared_ptr<CTabItem>& it) override {
    ++initializeCalls;
    owner = &implement;
    item = it;
  }
  void RefreshPage() override { ++refreshes; }
  void Unload() override {
    if (!loaded) return;
    loaded = false;
    ++unloads;
    item.reset();
  }

  WindowHandle window;
  int initializeCalls = 0;
  int refreshes = 0;
  int unloads = 0;
  bool loaded = true;
  IuTab* owner = nullptr;
  std::shared_ptr<CTabItem> item;
};

// A strip over a fake host with a container of 640 x 480.
struct StripFixture {
  static constexpr WindowHandle kContainer = 900;
  FakeTabHost host;
  std::unique_ptr<uTab> strip;
  std::vector<std::shared_ptr<FakeTabForm>> pages;

  explicit StripFixture(std::int32_t style = 0, double width = 600) {
    host.scaleWidth = width;
    host.clientSizes[kContainer] = {640, 480};
    strip = std::make_unique<uTab>(host);
    host.strip = strip.get();
    strip->SetTabStyle(style);
    strip->OnResize();
  }
  ~StripFixture() {
    // Pages hold their items (as real pages do); let go of them first.
    for (auto& page : pages) page->item.reset();
  }
  StripFixture(const StripFixture&) = delete;
  StripFixture& operator=(const StripFixture&) = delete;
  std::shared_ptr<FakeTabForm> NewPage() {
    pages.push_back(std::make_shared<FakeTabForm>(static_cast<WindowHandle>(11 + pages.size())));
    return pages.back();
  }
  // Adds n tabs keyed "k0", "k1", ... captioned "Tab0", ...
  void AddTabs(int n) {
    for (int i = 0; i < n; ++i) {
      const int at = strip->TabItems().Count();
      strip->TabItems().Add("Tab" + std::to_string(at), NewPage(), "k" + std::to_string(at));
    }
  }
  void Ready() {
    strip->SethContainerWnd(kContainer);
    strip->LockReDraw(false);
  }
};

}  // namespace brek::tabtest
