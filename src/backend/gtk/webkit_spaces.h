#pragma once
// Browser spaces on Linux. The default space is the first account's: a web
// context whose cookies (in an SQLite file) and local storage are kept in
// the data folder when one was given, else in WebKit's default folders,
// with its cookies in memory. A space of its own is an ephemeral web
// context, whose cookies, storage and caches live in memory and go with it.
// Every browser of a space holds the space, so the context ends with the
// last of them.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "backend/gtk/gobject_ptr.h"
#include "platform/browser.h"

namespace brek::gtk {

class WebKitSpace final : public plat::BrowserSpace {
 public:
  WebKitSpace();
  ~WebKitSpace() override;
  WebKitSpace(const WebKitSpace&) = delete;
  WebKitSpace& operator=(const WebKitSpace&) = delete;

  WebKitWebContext* Context() const { return m_context.Get(); }

  // Where the default space keeps its store; before its first browser.
  static void KeepDefaultIn(const std::string& folder);
  // The default space's context, made on first use.
  static WebKitWebContext* DefaultContext();

  // The contexts of every space that exists now, the default one first.
  static std::vector<WebKitWebContext*> LiveContexts();
  // The context a browser of this space uses: the default one for nothing
  // or for a space that is not WebKit's.
  static WebKitWebContext* ContextOf(const plat::BrowserSpace* space);

  // Views of one context are made related to one another, so that WebKit
  // serves them from one web process; views of different contexts never
  // share one. A view is known from its making until its browser closes.
  // RelatedView: a live view of the context, or nothing for its first.
  static WebKitWebView* RelatedView(WebKitWebContext* context);
  static void ViewMade(WebKitWebView* view);
  static void ViewClosed(WebKitWebView* view);

 private:
  GObjectPtr<WebKitWebContext> m_context;
};

}  // namespace brek::gtk
