#include "mainwindow/web_url.h"

#include <string>
#include <utility>

#include "app/new_window.h"
#include "mainwindow/error_page.h"
#include "tabstrip/tab_item.h"

namespace brek {

WebUrl::WebUrl(const MainWindowPorts& ports, NewWindowGate& newWindows, ZoomSettings& zoom,
               std::shared_ptr<plat::BrowserSpace> space)
    : m_ports(ports), m_newWindows(newWindows), m_space(std::move(space)), m_zoomSettings(zoom) {}

WebUrl::~WebUrl() {
  Unload();
}

void WebUrl::Load() {
  if (m_form) return;
  plat::FormOptions options;
  options.clientSize = {640, 480};
  options.frameless = true;
  options.taskbarButton = false;
  m_form = m_ports.skin.forms.CreateForm(options, this);
  const WindowHandle hwnd = m_form->Handle();
  const Size client = m_ports.skin.extras.ClientSize(hwnd);
  m_Picture1 = m_form->AddPanel({0, 0, client.cx, client.cy}, Rgb(255, 255, 255), {});
  m_wb = m_space ? m_ports.browsers.CreateBrowserIn(m_space, m_Picture1->Handle(), this)
                 : m_ports.browsers.CreateBrowser(m_Picture1->Handle(), this);
  m_sizeWatch = m_ports.skin.extras.WatchSize(hwnd, [this](Size s) { Form_Resize(s); });
  Form_Resize(client);
  if (m_wb) m_wb->Navigate("about:blank");
}

void WebUrl::OpenURL(std::string_view url) {
  m_gameUrl = url;
  m_url = url;
  ZoomForHost(url);
  if (m_wb) m_wb->Navigate(url);
}

void WebUrl::Retry() {
  m_showsError = false;
  if (m_wb && !m_gameUrl.empty()) m_wb->Navigate(m_gameUrl);
}

void WebUrl::SetLoading(bool loading) {
  if (m_item) m_item->SetLoading(loading);
}

void WebUrl::SetZoom(int percent) {
  m_zoom = percent;
  if (m_wb) m_wb->SetZoom(percent);
}

void WebUrl::SetMuted(bool muted) {
  if (m_wb) m_wb->SetMuted(muted);
}

void WebUrl::ZoomForHost(std::string_view url) {
  // A page without a host (the blank page before the game's) keeps the level.
  if (ZoomKey(url).empty()) return;
  SetZoom(m_zoomSettings.LevelFor(url));
}

WindowHandle WebUrl::hWnd() const {
  return m_form ? m_form->Handle() : 0;
}

void WebUrl::Initialize(IuTab& implement, const std::shared_ptr<CTabItem>& item) {
  m_strip = &implement;
  m_item = item;
}

void WebUrl::RefreshPage() {
  // Refreshing the error page would show it again: the game page is wanted.
  if (m_showsError) {
    Retry();
  } else if (m_wb) {
    m_wb->Refresh();
  }
}

void WebUrl::Unload() {
  m_sizeWatch.Reset();
  m_wb.reset();
  // The account's space ends with its last page.
  m_space.reset();
  m_Picture1.reset();
  m_form.reset();
  // Lets go of the tab so that item and page do not keep each other.
  m_item.reset();
  m_strip = nullptr;
}

void WebUrl::SetInFront(bool front) {
  if (m_front == front) return;
  m_front = front;
  if (!m_wb) return;
  m_wb->SetPageHidden(!front);
  if (front) m_wb->Focus();
}

void WebUrl::Focus() {
  if (m_wb) m_wb->Focus();
}

void WebUrl::Form_Resize(Size px) {
  if (!m_Picture1 || px.cx < 0 || px.cy < 0) return;
  m_Picture1->Move({0, 0, px.cx, px.cy});
  Picture1_Resize(px);
}

void WebUrl::Picture1_Resize(Size px) {
  // The browser's 2-pixel border lies outside the holder and is cut off.
  if (m_wb) m_wb->Move({-2, -2, px.cx + 2, px.cy + 2});
}

void WebUrl::BeforeNavigate2(std::string_view url, bool& cancel) {
  if (!url.starts_with("app:")) return;
  // The client's own addresses are never loaded; only the error page's
  // retry means anything, and it can only lead to the tab's game address.
  cancel = true;
  if (url == kRetryAddress && m_showsError) Retry();
}

void WebUrl::NavigateError(std::string_view url, const plat::NavigateFailure& failure) {
  const LoadFailure kind = ClassifyFailure(failure);
  m_ports.services.app.LogEvent("WebUrl: cannot load " + std::string(url) + " (" + failure.domain + " " +
                                std::to_string(failure.code) + ")");
  if (kind == LoadFailure::None) return;
  SetLoading(false);
  if (m_wb && ShowErrorPage(m_ports.services.app, *m_wb, url, kind, "WebUrl")) m_showsError = true;
}

void WebUrl::DownloadBegin() {
  if (m_wb) m_wb->SetSilent(true);
  SetLoading(true);
}

void WebUrl::TitleChange(std::string_view title) {
  if (m_item) m_item->SetCaption(std::string(title));
}

void WebUrl::DocumentComplete(std::string_view url, bool topLevel) {
  if (topLevel) SetLoading(false);
  if (!m_wb) return;
  if (topLevel) {
    // The page may have gone to another host; the Windows control also
    // takes its zoom only once a document is there.
    if (!ZoomKey(url).empty()) m_url = url;
    ZoomForHost(url);
  }
  m_wb->SetSilent(true);
  // A document without a root element (not an HTML page) is left alone.
  if (auto doc = m_wb->Document()) doc->SetRootOverflow("hidden");
}

void WebUrl::NewWindow(std::string_view url, bool userGesture, bool& processed) {
  RouteNewWindow(m_ports.services.app, m_newWindows, "WebUrl.NewWindow", url, userGesture, processed);
}

}  // namespace brek
