#pragma once
// WebUrl: one tab page of the main window, a window holding one embedded
// browser that shows a game page. The tab strip adopts the window into the
// main window's page container. The page's title becomes its tab's caption,
// and a window the page opens goes to the system's browser instead. A page
// that cannot be loaded gives way to the client's own error page, whose
// retry loads the tab's game address again; while loading, the tab shows
// its loading mark.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/new_window_gate.h"
#include "app/web_address.h"  // IsWebAddress: what may go to the system's browser
#include "app/zoom_settings.h"
#include "base/subscription.h"
#include "mainwindow/main_parts.h"
#include "platform/app.h"
#include "platform/browser.h"
#include "platform/form.h"
#include "platform/window_extras.h"
#include "tabstrip/itab.h"

namespace brek {

class WebUrl final : public ITabForm, public plat::BrowserEvents, public plat::FormEvents {
 public:
  // newWindows: shared by every page of the main window. zoom: the level
  // each game host had last. space: the browser space of the account the
  // page plays (nothing: the default one); the page holds it as long as it
  // lives.
  WebUrl(const MainWindowPorts& ports, NewWindowGate& newWindows, ZoomSettings& zoom,
         std::shared_ptr<plat::BrowserSpace> space = nullptr);
  ~WebUrl() override;
  WebUrl(const WebUrl&) = delete;
  WebUrl& operator=(const WebUrl&) = delete;

  // The page's start-up: the window, its holder and browser, "about:blank".
  void Load();
  // Navigates the browser to the address, the tab's game address from then on.
  void OpenURL(std::string_view url);

  // ITabForm
  WindowHandle hWnd() const override;
  void Initialize(IuTab& implement, const std::shared_ptr<CTabItem>& item) override;
  void RefreshPage() override;
  void Unload() override;
  // A page that comes to the front is shown and takes the keyboard; one
  // covered by another tab's page is told it is hidden.
  void SetInFront(bool front) override;
  // The keyboard goes to the page (the game's keys reach it).
  void Focus();

  // Browser events.
  void BeforeNavigate2(std::string_view url, bool& cancel) override;
  void NavigateError(std::string_view url, const plat::NavigateFailure& failure) override;
  void DownloadBegin() override;
  void TitleChange(std::string_view title) override;
  void DocumentComplete(std::string_view url, bool topLevel) override;
  void NewWindow(std::string_view url, bool userGesture, bool& processed) override;

  void Form_Resize(Size pixels);
  void Picture1_Resize(Size pixels);

  // The page's zoom in percent; setting it does not remember it.
  int Zoom() const { return m_zoom; }
  void SetZoom(int percent);
  void SetMuted(bool muted);
  // The address the page shows (or was last sent to).
  const std::string& URL() const { return m_url; }

  plat::Browser* wb() const { return m_wb.get(); }
  plat::Form* PlatformForm() const { return m_form.get(); }
  // Whether the error page is showing.
  bool ShowsError() const { return m_showsError; }
  const std::shared_ptr<CTabItem>& Item() const { return m_item; }
  const std::shared_ptr<plat::BrowserSpace>& Space() const { return m_space; }

 private:
  MainWindowPorts m_ports;
  NewWindowGate& m_newWindows;
  std::shared_ptr<plat::BrowserSpace> m_space;
  std::unique_ptr<plat::Form> m_form;
  std::unique_ptr<plat::ChildWindow> m_Picture1;
  std::unique_ptr<plat::Browser> m_wb;
  Subscription m_sizeWatch;
  IuTab* m_strip = nullptr;
  std::shared_ptr<CTabItem> m_item;
  std::string m_gameUrl;  // the address the tab was opened with (retry goes there)
  std::string m_url;      // the page shown now, for its host's zoom level
  bool m_showsError = false;
  std::optional<bool> m_front;  // nothing until the strip first said
  ZoomSettings& m_zoomSettings;
  int m_zoom = kZoomDefault;

  void Retry();
  void SetLoading(bool loading);
  void ZoomForHost(std::string_view url);
};

}  // namespace brek
