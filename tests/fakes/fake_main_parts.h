#pragma once
// Everything the main window, its tab pages and the exit dialog are built
// from, scripted: recording forms and browsers, the skinned controls over
// fake sites, a tab strip over a fake host, window extras that record and a
// screen with a frame whose window is the recording form itself.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/subscription.h"
#include "fakes/fake_app.h"
#include "fakes/fake_around.h"
#include "fakes/fake_browser.h"
#include "fakes/fake_frame.h"
#include "fakes/fake_signatures.h"
#include "fakes/fake_tab_host.h"
// GCC 12 reports a false maybe-uninitialized in the recording canvas's
// variant when it inlines it into these larger test files.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "fakes/ibutton_fakes.h"
#pragma GCC diagnostic pop
#include "fakes/scripted_http.h"
#include "fakes/test_files.h"
#include "mainwindow/main_parts.h"
#include "mainwindow/msg_frm.h"
#include "platform/window_extras.h"

namespace brek::test {

// Forms whose bounds start at their client size, at (0, 0).
class SizedFormFactory : public RecordingFormFactory {
 public:
  std::unique_ptr<plat::Form> CreateForm(const plat::FormOptions& options,
                                         plat::FormEvents* events) override {
    auto form = RecordingFormFactory::CreateForm(options, events);
    static_cast<RecordingForm*>(form.get())->bounds = {0, 0, options.clientSize.cx, options.clientSize.cy};
    forms.push_back(static_cast<RecordingForm*>(form.get()));
    return form;
  }
  std::vector<RecordingForm*> forms;  // every form made (may be gone)
};

inline RecordingForm* AsForm(WindowHandle h) {
  return reinterpret_cast<RecordingForm*>(h);
}

// A window's surface that keeps the texts drawn on it and counts the rest.
class TextCanvas : public plat::Canvas {
 public:
  explicit TextCanvas(Size s) : size(s) {}
  Size GetSize() const override { return size; }
  void FillRect(const Rect&, Color) override { ++other; }
  void FrameRect(const Rect&, Color) override { ++other; }
  void DrawLine(Point, Point, Color) override { ++other; }
  void Blit(const Rect&, const plat::Surface&, const Rect&, const plat::BlitOptions&) override { ++other; }
  void DrawText(std::string_view t, const Rect&, const plat::FontSpec&, Color, unsigned) override {
    texts.emplace_back(t);
  }
  Size TextExtent(std::string_view, const plat::FontSpec&) override { return {}; }
  void SetClip(const std::optional<Rect>&) override {}
  void DrawFocusRect(const Rect&) override { ++other; }

  Size size;
  std::vector<std::string> texts;
  int other = 0;
};

class FakeSurface : public plat::WindowSurface {
 public:
  explicit FakeSurface(Size s) : canvas(s) {}
  plat::Canvas& Surface() override { return canvas; }
  void Present() override { ++presents; }
  TextCanvas canvas;
  int presents = 0;
};

struct RegionCall {
  WindowHandle window;
  int right, bottom, ew, eh;
};

class FakeWindowExtras : public plat::WindowExtras {
 public:
  std::map<WindowHandle, std::function<void(Size)>> sizeWatchers;
  std::vector<RegionCall> regions;
  std::map<WindowHandle, FakeChild*>& children = LiveChildren();  // live children of every form
  std::map<WindowHandle, std::string> toolTips;
  std::map<WindowHandle, FakeSurface*> surfaces;
  std::vector<std::vector<plat::MenuItem>> menus;
  int menuAnswer = 0;
  // Plays the player's part while a modal dialog is up; the dialog window is passed.
  std::function<void(WindowHandle dialog)> onModal;
  std::vector<std::pair<WindowHandle, WindowHandle>> modals;  // dialog, disabled
  std::deque<std::function<void()>> posted;

  std::unique_ptr<plat::WindowSurface> PersistentSurface(WindowHandle w, Color) override {
    auto s = std::make_unique<FakeSurface>(ClientSize(w));
    surfaces[w] = s.get();
    return s;
  }
  Subscription WatchSize(WindowHandle w, std::function<void(Size)> onSize) override {
    sizeWatchers[w] = std::move(onSize);
    return Subscription([this, w] { sizeWatchers.erase(w); });
  }
  Size ClientSize(WindowHandle w) override {
    if (auto it = children.find(w); it != children.end()) return it->second->ClientSize();
    const Rect b = AsForm(w)->bounds;
    return {b.Width(), b.Height()};
  }
  void SetRoundRectRegion(WindowHandle w, int right, int bottom, int ew, int eh) override {
    regions.push_back({w, right, bottom, ew, eh});
  }
  void SetToolTip(WindowHandle control, std::string_view text) override {
    toolTips[control] = std::string(text);
  }
  int TrackPopupMenu(WindowHandle, const std::vector<plat::MenuItem>& items) override {
    menus.push_back(items);
    return menuAnswer;
  }
  void RunModal(WindowHandle dialog, WindowHandle disabled, const std::function<bool()>& done) override {
    modals.emplace_back(dialog, disabled);
    if (onModal) onModal(dialog);
    if (!done()) throw std::runtime_error("the dialog would never end");
  }
  void Post(std::function<void()> task) override { posted.push_back(std::move(task)); }

  // Runs what was posted, as the message loop would.
  void RunPosted() {
    while (!posted.empty()) {
      auto task = std::move(posted.front());
      posted.pop_front();
      task();
    }
  }
  // The window's size changed as the system reports it.
  void Resized(WindowHandle w) {
    if (auto it = sizeWatchers.find(w); it != sizeWatchers.end()) it->second(ClientSize(w));
  }
};

// Title frames and buttons over the controls' fake sites; the logs stay
// after the controls are gone.
class FakeControlFactory : public BFormFactory, public iButtonFactory {
 public:
  std::deque<FrameHostLog> frameLogs;
  std::deque<ButtonHostLog> buttonLogs;
  std::vector<WindowHandle> buttonParents;

  std::unique_ptr<BForm> CreateBForm(WindowHandle) override {
    frameLogs.emplace_back();
    return std::make_unique<BForm>(std::make_unique<FakeFrameSite>(frameLogs.back()));
  }
  std::unique_ptr<iButton> CreateiButton(WindowHandle parent) override {
    buttonLogs.emplace_back();
    buttonParents.push_back(parent);
    return std::make_unique<iButton>(std::make_unique<FakeButtonSite>(buttonLogs.back()));
  }
};

class FakeTabStripSite : public TabStripSite {
 public:
  explicit FakeTabStripSite(const plat::PropertyBag& design) : strip(host) {
    host.strip = &strip;
    strip.ReadProperties(design);
  }
  uTab& Strip() override { return strip; }
  WindowHandle Handle() const override { return host.Handle(); }
  void Move(const Rect& r) override {
    bounds = r;
    host.scaleWidth = r.Width();
    strip.OnResize();
  }
  Size SizePixels() const override { return {bounds.Width(), host.stripHeight}; }

  tabtest::FakeTabHost host;
  uTab strip;
  Rect bounds{};
};

class FakeTabStripFactory : public TabStripFactory {
 public:
  FakeTabStripSite* last = nullptr;
  std::unique_ptr<TabStripSite> CreateTabStrip(WindowHandle, const plat::PropertyBag& design) override {
    auto site = std::make_unique<FakeTabStripSite>(design);
    last = site.get();
    return site;
  }
};

class FormFrame final : public FakeWindowFrame {
 public:
  explicit FormFrame(RecordingForm* form) : FakeWindowFrame(&form->bounds), m_form(form) {}
  bool IsMinimized() const override { return m_form->minimized; }

 private:
  RecordingForm* m_form;
};

// A frame factory whose frames act on the recording form's bounds and
// report its minimised state.
class FormFrameFactory : public plat::WindowFrameFactory {
 public:
  FakeWindowFrame* last = nullptr;
  int styled = 0;
  std::unique_ptr<plat::WindowFrame> SetWindowStyle(WindowHandle w, plat::FrameEvents*) override {
    ++styled;
    auto frame = std::make_unique<FormFrame>(AsForm(w));
    last = frame.get();
    return frame;
  }
};

// All of it wired together, with a journal of the hooks the main window calls.
struct MainFixture {
  FakeApp app;
  SizedFormFactory forms;
  FakeBrowserFactory browsers;
  FakeWindowExtras extras;
  FakeControlFactory controls;
  FakeLoader pictures;
  FakeScreen screen;
  FormFrameFactory frames;
  FakeTabStripFactory tabStrips;
  std::vector<std::string> hooks;

  // The services nothing of the main window's own reaches for (the update
  // check and the settings file use them); a test may hand its own.
  TestFiles files;
  ScriptedHttp http;
  FakeSignatures signatures;
  FakeNotifyArea notifyArea;
  FakeHotKeys hotKeys;
  FakeMessageHooks messageHooks;
  FakeLinkTopics linkTopics;

  plat::Services Services() { return {app, forms, http, files, signatures, plat::SteadyClock()}; }
  Skin SkinPorts() { return {forms, extras, controls, controls, pictures}; }
  MainWindowPorts Ports() { return Ports(Services()); }
  MainWindowPorts Ports(const plat::Services& services) {
    return {services,  SkinPorts(), browsers, screen,       frames,
            tabStrips, notifyArea,  hotKeys,  messageHooks, linkTopics};
  }
  MainWindowHooks Hooks() {
    MainWindowHooks p;
    p.checkForUpdate = [this] { hooks.push_back("update"); };
    p.showLogin = [this] { hooks.push_back("login"); };
    p.clearCache = [this] { hooks.push_back("clear cache"); };
    p.hookMainWindow = [this](WindowHandle) { hooks.push_back("hook"); };
    p.unhookMainWindow = [this](WindowHandle) { hooks.push_back("unhook"); };
    p.addNotifyIcon = [this](WindowHandle, const std::string&, const std::string& tip) {
      hooks.push_back("notify " + tip);
    };
    return p;
  }
};

}  // namespace brek::test
