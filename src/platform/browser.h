#pragma once
// The embedded web browser: a child of a holder window that shows web pages
// and reports what they do. Windows hosts the system's WebBrowser control,
// Linux a WebKitWebView; unit tests use a fake.
#include <memory>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace brek::plat {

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
};

class BrowserFactory {
 public:
  virtual ~BrowserFactory() = default;
  // A browser inside the holder (a native child window, see Form::AddPanel).
  virtual std::unique_ptr<Browser> CreateBrowser(WindowHandle holder, BrowserEvents* events) = 0;
};

}  // namespace brek::plat
