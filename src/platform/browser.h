#pragma once
// The embedded web browser: a child of a holder window that shows web pages
// and reports what they do. Windows hosts the system's WebBrowser control,
// Linux a WebKitWebView; unit tests use a fake.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace brek::plat {

// Why the top-level page could not be loaded, as the engine says it: the
// error's domain ("inet" for the control's status codes, the GLib quark's
// name on Linux) and its code there. An answer of the server with an error
// status (400 and above) has the domain "http" and the status as its code.
struct NavigateFailure {
  std::string domain;
  std::int32_t code = 0;
  // For an "http" answer: whether it came without a body.
  bool emptyBody = false;
};

// The domain of a failure that is no load's: the engine's process that
// served the page ended (crashed, or was ended for its memory), and the
// page with it. Its code is the engine's reason.
inline constexpr char kPageProcessEnded[] = "page-process-ended";

// The browser's top-level document at the time it was taken.
class HtmlDocument {
 public:
  virtual ~HtmlDocument() = default;
  // The document's address.
  virtual std::string URL() const = 0;
  // Whether the markup inside the root element is empty (also when the
  // document has no root element).
  virtual bool RootMarkupEmpty() const = 0;
  // Sets the "overflow" style of the root element ("hidden", "auto", ...).
  virtual void SetRootOverflow(std::string_view value) = 0;
  // The page's right-click menu no longer opens (the document's
  // oncontextmenu answers false).
  virtual void SuppressContextMenu() = 0;
};

// Events of a browser. They arrive on the user-interface thread; a handler
// may destroy the browser, and the backend then finishes the teardown once
// the event has returned.
class BrowserEvents {
 public:
  virtual ~BrowserEvents() = default;
  // Before every navigation, frames included. Set cancel to stop it.
  virtual void BeforeNavigate2(std::string_view url, bool& cancel) {
    (void)url;
    (void)cancel;
  }
  // A download of a page begins.
  virtual void DownloadBegin() {}
  // A document has completed: once per frame and once for the top-level
  // document (which comes last). Document() is up to date when it arrives.
  virtual void DocumentComplete(std::string_view url, bool topLevel) {
    (void)url;
    (void)topLevel;
  }
  virtual void TitleChange(std::string_view title) { (void)title; }
  // The top-level page could not be loaded (the address could not be
  // reached), or the server answered it with an error status ("http").
  // Markup shown by the handler (ShowHtml) takes the place of what the
  // browser would show.
  virtual void NavigateError(std::string_view url, const NavigateFailure& failure) {
    (void)url;
    (void)failure;
  }
  // The page asks for a new window for this address; userGesture tells
  // whether the request comes from the player's own click or key (not from a
  // script on load or on a timer). Set processed to stop the browser from
  // opening one.
  virtual void NewWindow(std::string_view url, bool userGesture, bool& processed) {
    (void)url;
    (void)userGesture;
    (void)processed;
  }
};

class Browser {
 public:
  virtual ~Browser() = default;
  // Starts navigating and returns at once; the events report the loading.
  virtual void Navigate(std::string_view url) = 0;
  virtual void Refresh() = 0;
  // Shows markup of the client's own in place of the current page; links
  // in it resolve against baseUrl. Its navigation is reported as any other.
  virtual void ShowHtml(std::string_view html, std::string_view baseUrl) = 0;
  // While silent, the page's script errors and dialogs stay hidden.
  virtual void SetSilent(bool silent) = 0;
  virtual bool Silent() const = 0;
  // Places the browser inside its holder (pixels). It may reach beyond the
  // holder's edges, which cut it off.
  virtual void Move(Rect bounds) = 0;
  // The current top-level document; nothing before one has arrived.
  virtual std::shared_ptr<HtmlDocument> Document() = 0;

  // The page drawn at this size, in percent of its own (100).
  virtual void SetZoom(int percent) = 0;
  // Whether the page's sound is off. The Windows control cannot be
  // silenced alone: there the process's sound is off while any browser
  // asks for it.
  virtual void SetMuted(bool muted) = 0;
  // Gives the page the keyboard focus (within its window; a hidden window
  // takes it when it is shown).
  virtual void Focus() = 0;
  // Whether the page is out of sight. A hidden page is told so, as a
  // browser's background tab is (its visibility state is "hidden" and its
  // animation frames stop), while its timers and connections go on; shown
  // again it is drawn at once, without a reload.
  virtual void SetPageHidden(bool hidden) = 0;
};

// A cookie and storage space of browsers, opaque to the client: browsers of
// one space share cookies, storage and cache, and see nothing of another
// space's. The default space (no object) is the one every browser has
// unless told otherwise; it lasts as long as the process. A space of its
// own lasts as long as something holds it (each of its browsers does) and
// keeps nothing once it is gone.
class BrowserSpace {
 public:
  virtual ~BrowserSpace() = default;
};

class BrowserFactory {
 public:
  virtual ~BrowserFactory() = default;
  // A browser inside the holder (a native child window, see Form::AddPanel),
  // in the default space; nothing when the platform's engine could not be
  // loaded (the window then shows no page).
  virtual std::unique_ptr<Browser> CreateBrowser(WindowHandle holder, BrowserEvents* events) = 0;
  // A new space of its own; nothing where the platform's browser keeps one
  // store for the whole process (the Windows control's cookies are).
  virtual std::shared_ptr<BrowserSpace> NewSpace() { return nullptr; }
  // A browser in that space (the default space for nothing). A factory
  // whose NewSpace gives nothing has only the default space.
  virtual std::unique_ptr<Browser> CreateBrowserIn(const std::shared_ptr<BrowserSpace>& space,
                                                   WindowHandle holder, BrowserEvents* events) {
    (void)space;
    return CreateBrowser(holder, events);
  }
};

}  // namespace brek::plat
