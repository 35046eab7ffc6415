#include "app/login_frm.h"

#include <utility>

#include "app/load_frm.h"
#include "app/new_window.h"
#include "app/public_data.h"
#include "app/web_address.h"
#include "mainwindow/error_page.h"
#include "platform/app.h"

namespace brek {

LoginCommand LoginCommandOf(std::string_view url) {
  if (url.find("app://exitgame") != std::string_view::npos) return LoginCommand::ExitGame;
  if (url.find("app://minimize") != std::string_view::npos) return LoginCommand::Minimize;
  if (url.find("app://loadgame") != std::string_view::npos) return LoginCommand::LoadGame;
  return LoginCommand::None;
}

std::optional<std::string_view> GameAddressOf(std::string_view url) {
  const auto first = url.find('|');
  if (first == std::string_view::npos) return std::nullopt;
  const auto rest = url.substr(first + 1);
  return rest.substr(0, rest.find('|'));
}

LoginFrm::LoginFrm(const plat::Services& services, plat::BrowserFactory& browsers, Links links)
    : m_services(services), m_browsers(browsers), m_links(std::move(links)), m_bg(services, *this) {}

// Only its own windows: the splash may be gone already when the login
// object goes at the end of the process.
LoginFrm::~LoginFrm() {
  ReleaseWindows();
}

void LoginFrm::Load() {
  LoadIn(nullptr);
}

void LoginFrm::LoadIn(std::shared_ptr<plat::BrowserSpace> space) {
  if (m_form) return;
  m_arrived = false;
  m_showsError = false;
  m_HTMLDoc.reset();
  m_space = std::move(space);

  // The window and its controls exist before its load step runs.
  plat::FormOptions options;
  options.clientSize = kClientSize;
  m_form = m_services.forms.CreateForm(options, this);
  m_form->SetBackColor(kKeyColor);
  // The pictures lie on the key colour: only their own pixels show.
  m_MiniBtn =
      m_form->AddPicture(kMiniBtnBounds, kMiniBtnBitmap, kKeyColor, {{}, [this] { MiniBtn_Click(); }});
  m_CloseBtn =
      m_form->AddPicture(kCloseBtnBounds, kCloseBtnBitmap, kKeyColor, {{}, [this] { CloseBtn_Click(); }});
  m_Picture1 = m_form->AddPanel(kPicture1Bounds, kKeyColor, {});
  m_browser = m_space ? m_browsers.CreateBrowserIn(m_space, m_Picture1->Handle(), this)
                      : m_browsers.CreateBrowser(m_Picture1->Handle(), this);
  if (m_browser) m_browser->Move(kWebBrowser1Bounds);

  plat::App& app = m_services.app;
  std::optional<std::string> iconFile;
  if (auto temp = TempFolder(app)) {
    iconFile = *temp + std::string(GameCode) + ".ico";
    // Written on every load, so a damaged or outdated file is replaced.
    SaveResourceToFile(app, m_services.files, kIconResource, "ICON", *iconFile);
  }
  // Asking for the background window's handle loads it.
  m_bg.Load();
  if (iconFile) {
    m_bg.PlatformForm()->SetIconFromFile(*iconFile, 16, false);
    m_bg.PlatformForm()->SetIconFromFile(*iconFile, 32, true);
  }
  if (m_browser) m_browser->Navigate(LoginPageURL);
  m_form->SetColorKey(kKeyColor);
  m_form->SetOwner(m_bg.PlatformForm()->Handle());
  m_bg.Load();  // loaded already: nothing more happens
}

void LoginFrm::Show() {
  // A login that is open already keeps its space.
  if (!m_form) LoadIn(m_browsers.NewSpace());
  if (m_form) m_form->Show();
}

void LoginFrm::Unload() {
  if (!m_form) return;
  ReleaseWindows();
  // A page may leave before its own document has completed (an auto-login
  // script): the splash then goes now, since nothing else would unload it.
  if (m_links.splash) m_links.splash->Unload();
}

void LoginFrm::ReleaseWindows() {
  m_HTMLDoc.reset();
  // The children go before the window that holds them, the browser first.
  m_browser.reset();
  m_Picture1.reset();
  m_CloseBtn.reset();
  m_MiniBtn.reset();
  m_form.reset();
  m_arrived = false;
  // A space that no tab took ends with its login.
  m_space.reset();
}

void LoginFrm::OnQueryClose(bool& cancel) {
  // Closing the login window alone would leave the background picture
  // behind with nothing to close it by: the whole login screen goes.
  cancel = false;
  m_bg.Unload();
}

void LoginFrm::OnMouseDown(int button, Point) {
  if (button == 1 && m_form) m_form->BeginDragMove();
}

void LoginFrm::CloseBtn_Click() {
  m_bg.Unload();
}

void LoginFrm::MiniBtn_Click() {
  m_bg.Minimize();
}

void LoginFrm::BeforeNavigate2(std::string_view url, bool& cancel) {
  if (url == kRetryAddress) {
    // The error page's button; anywhere else it means nothing.
    cancel = true;
    if (m_showsError && m_browser) {
      m_showsError = false;
      m_browser->Navigate(LoginPageURL);
    }
    return;
  }
  switch (LoginCommandOf(url)) {
    case LoginCommand::ExitGame:
      cancel = true;
      m_bg.Unload();
      break;
    case LoginCommand::Minimize:
      cancel = true;
      m_bg.Minimize();
      break;
    case LoginCommand::LoadGame: {
      // No game address, or one that is no web address (any frame of the
      // page, an advertisement's too, can ask for this): the login stays as
      // it is, and the page is kept instead of an error page.
      const std::optional<std::string_view> address = GameAddressOf(url);
      if (!address || !IsWebAddress(*address)) {
        cancel = true;
        if (address) m_services.app.LogEvent("LoginFrm: app://loadgame without a web address; no tab opened");
        break;
      }
      LoadGame(url);
      break;
    }
    case LoginCommand::None:
      break;
  }
}

void LoginFrm::LoadGame(std::string_view url) {
  // The address outlives the browser that reported it.
  const std::string strURL(*GameAddressOf(url));
  // The space goes on with the game's tab: taken before the unload drops it.
  const std::shared_ptr<plat::BrowserSpace> space = m_space;
  m_bg.Unload();
  if (!m_links.gameWindow) return;
  IGameWindow& game = m_links.gameWindow();
  if (space) {
    game.SetAccountURL(strURL, space);
  } else {
    game.SetURL(strURL);
  }
  game.Show();
}

void LoginFrm::NavigateError(std::string_view url, const plat::NavigateFailure& failure) {
  m_services.app.LogEvent("LoginFrm: cannot load " + std::string(url) + " (" + failure.domain + " " +
                          std::to_string(failure.code) + ")");
  if (m_browser && ShowErrorPage(m_services.app, *m_browser, url, ClassifyFailure(failure), "LoginFrm"))
    m_showsError = true;
}

void LoginFrm::DownloadBegin() {
  if (m_browser) m_browser->SetSilent(true);
}

// A window the login page opens goes where every page's new window goes.
void LoginFrm::NewWindow(std::string_view url, bool userGesture, bool& processed) {
  processed = true;
  RouteNewWindow(m_services.app, m_newWindows, "LoginFrm.NewWindow", url, userGesture, processed);
}

void LoginFrm::DocumentComplete(std::string_view, bool topLevel) {
  if (!m_browser) return;
  m_browser->SetSilent(true);
  m_HTMLDoc = m_browser->Document();
  if (m_HTMLDoc) m_HTMLDoc->SuppressContextMenu();
  if (!m_HTMLDoc || m_HTMLDoc->RootMarkupEmpty()) {
    m_services.app.MessageBox("未能连接到服务器，请检查网络连接是否正常！", plat::MsgButtons::Ok,
                              plat::MsgIcon::Warning, MessageTitle);
    if (m_links.splash && m_links.splash->GetState() != LoadFrm::State::Ended) {
      m_links.splash->EndProcess();
    } else {
      m_services.app.End();
    }
    return;
  }
  // The top-level document completes after its frames: only then, and
  // only once per session, do the windows appear.
  if (topLevel && !m_arrived) ShowBothAndUnloadSplash();
}

void LoginFrm::ShowBothAndUnloadSplash() {
  m_arrived = true;
  m_bg.Show();
  m_form->Show();
  if (m_links.splash) m_links.splash->Unload();
}

}  // namespace brek
