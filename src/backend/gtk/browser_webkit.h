#pragma once
// The embedded browser on Linux: a WebKitWebView in a holder (a GtkLayout,
// see GtkForm::AddHolder), in the web context of its space
// (webkit_spaces.h): the default one unless a further account's login gave
// it a space of its own.
#include <gtk/gtk.h>

#include <memory>

#include "platform/browser.h"

namespace brek::gtk {

class WebKitBrowser final : public plat::Browser {
 public:
  WebKitBrowser(GtkWidget* holder, plat::BrowserEvents* events,
                std::shared_ptr<plat::BrowserSpace> space = nullptr);
  // A handler of one of this browser's events may destroy it: the view then
  // leaves its holder at once and is destroyed once the event has returned.
  ~WebKitBrowser() override;
  WebKitBrowser(const WebKitBrowser&) = delete;
  WebKitBrowser& operator=(const WebKitBrowser&) = delete;

  void Navigate(std::string_view url) override;
  void Refresh() override;
  void ShowHtml(std::string_view html, std::string_view baseUrl) override;
  void SetSilent(bool silent) override;
  bool Silent() const override;
  void Move(Rect bounds) override;
  std::shared_ptr<plat::HtmlDocument> Document() override;
  void SetZoom(int percent) override;
  void SetMuted(bool muted) override;
  void Focus() override;
  void SetPageHidden(bool hidden) override;

  GtkWidget* View() const;

  struct Core;  // what the signal handlers reach

 private:
  std::shared_ptr<Core> m_core;
};

class WebKitBrowserFactory final : public plat::BrowserFactory {
 public:
  std::unique_ptr<plat::Browser> CreateBrowser(WindowHandle holder, plat::BrowserEvents* events) override;
  std::shared_ptr<plat::BrowserSpace> NewSpace() override;
  std::unique_ptr<plat::Browser> CreateBrowserIn(const std::shared_ptr<plat::BrowserSpace>& space,
                                                 WindowHandle holder, plat::BrowserEvents* events) override;
};

}  // namespace brek::gtk
