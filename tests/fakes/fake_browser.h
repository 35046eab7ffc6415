/*
 * Records what the program asks of browsers, documents, forms and child windows in public fields
 * and, for many calls, in a text journal, while the test plays the system's side. The factories
 * hand ownership to the caller and keep only raw or weak pointers, through which a test reaches
 * the newest browser or a named form. Navigate and Complete on the browser factory raise events in
 * the window under test, and Click does the same for a child window. Browsers and forms given the
 * same journal show the order of calls across both.
 */
#pragma once
// A scripted browser and a form factory whose forms record every call, for
// unit tests of the windows that host a browser.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/life_token.h"
#include "platform/browser.h"
#include "platform/form.h"

namespace brek::test {

// No markup is modelled: the test sets url and empty, and what the program asks for is kept in
// overflow and contextMenuSuppressed.
class FakeDocument : public plat::HtmlDocument {
 public:
  std::string url;
  bool empty = false;
  std::string overflow;
  int contextMenuSuppressed = 0;

  std::string URL() const override { return url; }
  bool RootMarkupEmpty() const override { return empty; }
  void SetRootOverflow(std::string_view value) override { overflow = value; }
  void SuppressContextMenu() override { ++contextMenuSuppressed; }
};

class FakeBrowserFactory;

// Navigate, Refresh and ShowHtml load nothing and raise no event. The factory's Navigate and
// Complete do that, so the test decides when a page arrives.
class FakeBrowser : public plat::Browser {
 public:
  FakeBrowser(WindowHandle holderIn, plat::BrowserEvents* eventsIn, std::vector<std::string>* journal)
      : holder(holderIn), events(eventsIn), m_journal(journal) {
    Note("browser create");
  }
  ~FakeBrowser() override {
    // Ends the life first, so that watches taken from AliveToken read as dead and the factory
    // stops using its raw pointer.
    m_life.End();
    Note("browser destroy");
  }
  FakeBrowser(const FakeBrowser&) = delete;
  FakeBrowser& operator=(const FakeBrowser&) = delete;

  WindowHandle holder;
  plat::BrowserEvents* events;
  std::vector<std::string> navigations;
  bool silent = false;
  Rect bounds{};
  int refreshes = 0;
  std::vector<std::pair<std::string, std::string>> shown;  // (html, base address) of each ShowHtml
  int zoom = 100;
  bool muted = false;
  int focused = 0;
  bool hidden = false;
  // Null until the factory's Complete puts a document here, so a host must expect null from
  // Document() before the first page.
  std::shared_ptr<FakeDocument> document;
  std::shared_ptr<plat::BrowserSpace> space;  // held as a real browser holds its space

  void Navigate(std::string_view url) override {
    navigations.emplace_back(url);
    Note("navigate " + std::string(url));
  }
  void Refresh() override { ++refreshes; }
  void ShowHtml(std::string_view html, std::string_view baseUrl) override {
    shown.push_back({std::string(html), std::string(baseUrl)});
    Note("show html " + std::string(baseUrl));
  }
  void SetSilent(bool s) override { silent = s; }
  bool Silent() const override { return silent; }
  void Move(Rect r) override { bounds = r; }
  std::shared_ptr<plat::HtmlDocument> Document() override { return document; }
  void SetZoom(int percent) override { zoom = percent; }
  void SetMuted(bool m) override { muted = m; }
  void Focus() override {
    ++focused;
    Note("focus");
  }
  void SetPageHidden(bool h) override { hidden = h; }

  // Whether the browser still exists: a handler may destroy it, as the real
  // backends allow.
  LifeWatch AliveToken() const { return m_life.Watch(); }

 private:
  void Note(const std::string& what) {
    // Without a journal a call leaves its mark in the fields alone. A journal that is given must
    // outlive the browser, because the destructor still writes to it.
    if (m_journal) m_journal->push_back(what);
  }
  std::vector<std::string>* m_journal;
  LifeToken m_life;
};

class FakeBrowserFactory : public plat::BrowserFactory {
 public:
  std::vector<std::string>* journal = nullptr;  // shared with the forms when set
  FakeBrowser* current = nullptr;               // the newest browser while it exists
  // Has to be asked before current is used: the raw pointer is not reset when its browser goes.
  LifeWatch currentAlive;
  int created = 0;
  // Spaces of their own, numbered from 1 in the order they were made.
  struct Space : plat::BrowserSpace {
    explicit Space(int n) : number(n) {}
    int number;
  };
  bool spaces = true;  // false: one store for the process, as the Windows control has
  // Weak, so that the factory keeps no space alive and SpaceAlive can tell when the last owner has
  // let go.
  std::vector<std::weak_ptr<plat::BrowserSpace>> madeSpaces;
  std::vector<int> browserSpaces;  // the space number of every browser made (0: the default)

  std::unique_ptr<plat::Browser> CreateBrowser(WindowHandle holder, plat::BrowserEvents* events) override {
    return CreateBrowserIn(nullptr, holder, events);
  }
  std::shared_ptr<plat::BrowserSpace> NewSpace() override {
    // Nothing is listed in this case, so the numbering does not move on.
    if (!spaces) return nullptr;
    // With two spaces already listed the new one is number 3, at index 2. Expired entries stay in
    // the list, so a number is not given out again.
    auto space = std::make_shared<Space>(static_cast<int>(madeSpaces.size()) + 1);
    madeSpaces.push_back(space);
    return space;
  }
  std::unique_ptr<plat::Browser> CreateBrowserIn(const std::shared_ptr<plat::BrowserSpace>& space,
                                                 WindowHandle holder, plat::BrowserEvents* events) override {
    auto b = std::make_unique<FakeBrowser>(holder, events, journal);
    // The browser shares ownership, so the space lasts while a browser uses it, even after the
    // caller drops its own pointer.
    b->space = space;
    // Replaces an earlier browser even if that one still exists; from here on the factory's events
    // go to the newer one.
    current = b.get();
    currentAlive = b->AliveToken();
    ++created;
    browserSpaces.push_back(SpaceNumber(space.get()));
    return b;
  }
  static int SpaceNumber(const plat::BrowserSpace* space) {
    // The cast gives null both for a null space and for a space of another type, so both count as
    // 0.
    auto* own = dynamic_cast<const Space*>(space);
    return own ? own->number : 0;
  }
  // Whether space n (from 1) still exists.
  bool SpaceAlive(int n) const {
    // The range checks come first to guard the index: 0, or a number beyond the spaces made, gives
    // false.
    return n >= 1 && n <= static_cast<int>(madeSpaces.size()) && !madeSpaces[n - 1].expired();
  }

  bool Alive() const { return current && currentAlive.Alive(); }

  // A navigation as the browser reports it; returns whether it was cancelled.
  bool Navigate(std::string_view url) {
    bool cancel = false;
    // With no live browser no event is raised and the result is false, the same as for a
    // navigation that was let through.
    if (Alive()) current->events->BeforeNavigate2(url, cancel);
    return cancel;
  }

  // A document completes. The top-level document the browser then holds has
  // this address and markup.
  void Complete(std::string_view url, bool topLevel, std::string topUrl, bool topEmpty = false) {
    if (!Alive()) return;
    // A new document each time, so one the program still holds from an earlier page keeps its own
    // address and counts.
    auto doc = std::make_shared<FakeDocument>();
    // The completed address may be that of a frame inside the page, so the page's own address is
    // passed separately.
    doc->url = std::move(topUrl);
    doc->empty = topEmpty;
    // Set before the event, because a handler may call Document() while it runs.
    current->document = doc;
    // Comes last, since the handler may destroy the browser and current could not be used
    // afterwards.
    current->events->DocumentComplete(url, topLevel);
  }
};

// A child window of a recording form. The live ones are listed by handle,
// whichever form made them.
class FakeChild : public plat::ChildWindow {
 public:
  FakeChild(WindowHandle handle, std::string kind, Rect r, int bitmap, Color back, plat::ChildEvents events)
      : handle(handle),
        kind(std::move(kind)),
        bounds(r),
        bitmap(bitmap),
        back(back),
        events(std::move(events)) {}
  WindowHandle Handle() const override { return handle; }
  void Move(const Rect& r) override { bounds = r; }
  void SetVisible(bool v) override { visible = v; }
  bool IsVisible() const override { return visible; }
  // There is no border or caption: bounds of {10, 10, 60, 40} give a client size of 50 by 30.
  Size ClientSize() const override { return {bounds.Width(), bounds.Height()}; }

  WindowHandle handle;
  std::string kind;  // "panel" or "picture"
  Rect bounds;
  int bitmap;
  Color back;
  plat::ChildEvents events;
  bool visible = true;
};

// An inline function has one static for the whole program, so every source file sees the same map.
// The pointers are borrowed; ChildTracker adds and removes them.
inline std::map<WindowHandle, FakeChild*>& LiveChildren() {
  static std::map<WindowHandle, FakeChild*> children;
  return children;
}

// Owns a fake child and drops it from the live ones when released.
class ChildTracker : public plat::ChildWindow {
 public:
  explicit ChildTracker(std::unique_ptr<FakeChild> c) : m_child(std::move(c)) {
    LiveChildren()[m_child->handle] = m_child.get();
  }
  // Runs before m_child is released, so the map is not left pointing at a child that has gone.
  ~ChildTracker() override { LiveChildren().erase(m_child->handle); }
  ChildTracker(const ChildTracker&) = delete;
  ChildTracker& operator=(const ChildTracker&) = delete;
  // A moved-from tracker would hold a null m_child, which the destructor reads for the handle.
  ChildTracker(ChildTracker&&) = delete;
  ChildTracker& operator=(ChildTracker&&) = delete;
  WindowHandle Handle() const override { return m_child->Handle(); }
  void Move(const Rect& r) override { m_child->Move(r); }
  void SetVisible(bool v) override { m_child->SetVisible(v); }
  bool IsVisible() const override { return m_child->IsVisible(); }
  Size ClientSize() const override { return m_child->ClientSize(); }

 private:
  std::unique_ptr<FakeChild> m_child;
};

// A form that records every call as "<name> <call>" in a shared journal.
class RecordingForm : public plat::Form {
 public:
  RecordingForm(std::string nameIn, plat::FormOptions o, plat::FormEvents* ev,
                std::vector<std::string>* journal)
      : name(std::move(nameIn)), options(o), events(ev), m_journal(journal) {
    Note("create");
  }
  ~RecordingForm() override { Note("destroy"); }
  RecordingForm(const RecordingForm&) = delete;
  RecordingForm& operator=(const RecordingForm&) = delete;

  std::string name;
  plat::FormOptions options;
  plat::FormEvents* events;
  bool visible = false;
  bool minimized = false;
  bool captionRemoved = false;
  std::string caption;
  int layeredPng = 0;
  Rect bounds{};
  WindowHandle owner = 0;
  WindowHandle follower = 0;
  Color backColor = 0;
  std::optional<Color> colorKey;
  int drags = 0;
  std::vector<WindowHandle> children;                 // every child made, in order
  std::map<bool, std::pair<std::string, int>> icons;  // big -> file, size

  // The form's own address serves as its handle: it is unique among live forms and can be cast
  // back to the form.
  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(this); }
  void Show() override {
    visible = true;
    Note("show");
  }
  void Hide() override {
    visible = false;
    Note("hide");
  }
  bool IsVisible() const override { return visible; }
  void SetCaption(std::string_view text) override {
    caption = text;
    Note("caption " + caption);
  }
  Rect Bounds() const override { return bounds; }
  void Move(Point p) override {
    // The new edges are worked out from the old size before the assignment: {10, 20, 110, 70}
    // moved to (0, 5) becomes {0, 5, 100, 55}.
    bounds = {p.x, p.y, p.x + bounds.Width(), p.y + bounds.Height()};
    Note("move " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void CenterOnScreen() override { Note("centre"); }
  void ShowLayeredPng(int id) override {
    layeredPng = id;
    Note("layered " + std::to_string(id));
  }
  void ReleaseLayeredPng() override {
    layeredPng = 0;
    Note("release layered");
  }
  void SetOwner(WindowHandle o) override {
    owner = o;
    Note("owner");
  }
  void SetBackColor(Color c) override { backColor = c; }
  void SetColorKey(Color key) override {
    colorKey = key;
    Note("colour key");
  }
  void RemoveCaptionAndFrame() override {
    captionRemoved = true;
    Note("remove caption");
  }
  void SetIconFromFile(const std::string& path, int size, bool big) override {
    // A second icon of the same kind replaces the first. The path is kept only here, as the
    // journal entry names just the kind and size.
    icons[big] = {path, size};
    Note(std::string(big ? "big" : "small") + " icon " + std::to_string(size));
  }
  // Writes no journal entry, unlike Minimize, so a test has to look at the field.
  void Restore() override { minimized = false; }
  void Minimize() override {
    minimized = true;
    Note("minimise");
  }
  void BeginDragMove() override {
    ++drags;
    Note("drag");
  }
  void SetMoveFollower(WindowHandle f) override {
    follower = f;
    // A follower of 0 means that none is wanted any more.
    Note(f ? "hook" : "unhook");
  }
  std::unique_ptr<plat::ChildWindow> AddPanel(const Rect& r, Color back, plat::ChildEvents ev) override {
    Note("panel");
    return AddChild("panel", r, 0, back, std::move(ev));
  }
  std::unique_ptr<plat::ChildWindow> AddPicture(const Rect& r, int bitmap, Color back,
                                                plat::ChildEvents ev) override {
    Note("picture " + std::to_string(bitmap));
    return AddChild("picture", r, bitmap, back, std::move(ev));
  }
  // The live child of this form at these bounds, or null.
  FakeChild* ChildAt(const Rect& r) const {
    // The list keeps the handles of released children, so each is looked up among the live ones
    // and passed over if absent. Of two live children with equal bounds, the one made first is
    // returned.
    for (WindowHandle h : children)
      if (auto it = LiveChildren().find(h); it != LiveChildren().end() && it->second->bounds == r)
        return it->second;
    return nullptr;
  }
  // The player clicks the child at these bounds.
  void Click(const Rect& r) const {
    // Does nothing when no live child has these bounds or the child has no click handler.
    // Visibility is not considered.
    if (FakeChild* c = ChildAt(r); c && c->events.click) c->events.click();
  }

 private:
  std::unique_ptr<plat::ChildWindow> AddChild(std::string kind, const Rect& r, int bitmap, Color back,
                                              plat::ChildEvents ev) {
    // Shared by all forms: the first child gets 0x7000 and the next 0x7001, even on another form.
    // The live map is keyed by handle alone, so two children with one handle would displace each
    // other.
    static WindowHandle next = 0x7000;
    const WindowHandle h = next++;
    children.push_back(h);
    // The caller owns the child through the tracker; the form itself keeps only the handle.
    return std::make_unique<ChildTracker>(
        std::make_unique<FakeChild>(h, std::move(kind), r, bitmap, back, std::move(ev)));
  }
  void Note(const std::string& what) {
    if (m_journal) m_journal->push_back(name + " " + what);
  }
  std::vector<std::string>* m_journal;
};

// Names the forms in creation order from `names` ("form<N>" when they run out).
class RecordingFormFactory : public plat::FormFactory {
 public:
  std::vector<std::string> journal;
  std::vector<std::string> names;
  std::map<std::string, RecordingForm*> live;  // by name, while they exist

  std::unique_ptr<plat::Form> CreateForm(const plat::FormOptions& options,
                                         plat::FormEvents* events) override {
    // The count includes named forms: with a single entry in names, the second form is form1, not
    // form0.
    std::string name = m_next < names.size() ? names[m_next] : "form" + std::to_string(m_next);
    ++m_next;
    // The form keeps pointers to this factory and its journal and uses both while being destroyed,
    // so the factory must outlive its forms.
    auto form = std::make_unique<DestroyNotifying>(this, name, options, events, &journal);
    live[name] = form.get();
    return form;
  }
  RecordingForm* Find(const std::string& name) const {
    auto it = live.find(name);
    return it == live.end() ? nullptr : it->second;
  }
  // Starts naming from the beginning of `names` again.
  void RestartNames() { m_next = 0; }

 private:
  // Takes the form out of live before the base destructor writes the destroy entry, so Find no
  // longer returns it by then.
  struct DestroyNotifying : RecordingForm {
    DestroyNotifying(RecordingFormFactory* f, std::string n, plat::FormOptions o, plat::FormEvents* e,
                     std::vector<std::string>* j)
        : RecordingForm(std::move(n), o, e, j), factory(f) {}
    ~DestroyNotifying() override {
      auto it = factory->live.find(name);
      // After RestartNames a newer form may have taken over the name. Comparing pointers keeps the
      // older form from removing the newer one's entry.
      if (it != factory->live.end() && it->second == this) factory->live.erase(it);
    }
    DestroyNotifying(const DestroyNotifying&) = delete;
    DestroyNotifying& operator=(const DestroyNotifying&) = delete;
    RecordingFormFactory* factory;
  };
  std::size_t m_next = 0;
};

}  // namespace brek::test
