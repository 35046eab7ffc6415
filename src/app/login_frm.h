#pragma once
// The login window: a colour-keyed transparent window lying on the login
// background window, carrying the embedded browser with the web login page
// and the minimise and close pictures. The page drives the client through
// login commands: navigations to "app://exitgame", "app://minimize" and
// "app://loadgame|<game address>".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/game_window.h"
#include "app/login_bg_frm.h"
#include "app/new_window_gate.h"
#include "platform/browser.h"
#include "platform/form.h"
#include "platform/services.h"

namespace brek {

class LoadFrm;

enum class LoginCommand { None, ExitGame, Minimize, LoadGame };

// The command an address carries. The texts are looked for anywhere in the
// address, case-sensitively, in the order exit, minimise, load game.
LoginCommand LoginCommandOf(std::string_view url);
// The game address of a load command: the text after the first "|" up to
// the next "|" or the end. Nothing when the address has no "|".
std::optional<std::string_view> GameAddressOf(std::string_view url);

class LoginFrm : public plat::FormEvents, public plat::BrowserEvents {
 public:
  // Layout in pixels.
  static constexpr Size kClientSize{1237, 696};
  static constexpr Color kKeyColor = Rgb(254, 254, 254);
  static constexpr Rect kMiniBtnBounds{1048, 88, 1048 + 35, 88 + 35};
  static constexpr Rect kCloseBtnBounds{1088, 80, 1088 + 41, 80 + 41};
  static constexpr Rect kPicture1Bounds{389, 152, 389 + 731, 152 + 369};
  // Inside Picture1: 20 pixels wider and taller than the holder, so that
  // the browser's border and scroll bars are cut off.
  static constexpr Rect kWebBrowser1Bounds{-1, -1, -1 + 751, -1 + 389};
  static constexpr int kMiniBtnBitmap = 201;
  static constexpr int kCloseBtnBitmap = 202;

  struct Links {
    // The splash, unloaded once the login page has arrived or the login
    // windows unload, whichever comes first (it may be gone).
    LoadFrm* splash = nullptr;
    // The main window, loaded on first use.
    std::function<IGameWindow&()> gameWindow;
  };

  LoginFrm(const plat::Services& services, plat::BrowserFactory& browsers, Links links);
  ~LoginFrm() override;
  LoginFrm(const LoginFrm&) = delete;
  LoginFrm& operator=(const LoginFrm&) = delete;

  // Loads the login window without showing it (start-up). Nothing happens
  // when it is loaded already.
  void Load();
  // Shows it modeless over the running game: loaded as by Load and visible
  // at once; the background stays hidden until the page has arrived. A
  // login opened this way is a further account's: its page, and the tab it
  // opens, get a browser space of their own (where the platform has one),
  // so that it cannot log the other accounts out.
  void Show();
  // Unloads the login window alone (and the splash, if it is still there);
  // the background window's unload calls it.
  void Unload();
  bool IsLoaded() const { return m_form != nullptr; }

  plat::Form* PlatformForm() const { return m_form.get(); }
  plat::Browser* WebBrowser1() const { return m_browser.get(); }
  plat::ChildWindow* Picture1() const { return m_Picture1.get(); }
  LoginBgFrm& Background() { return m_bg; }
  const std::shared_ptr<plat::HtmlDocument>& HTMLDoc() const { return m_HTMLDoc; }
  // The space of the login shown now; nothing for the default one.
  const std::shared_ptr<plat::BrowserSpace>& Space() const { return m_space; }

  // Form events.
  void OnQueryClose(bool& cancel) override;
  void OnMouseDown(int button, Point where) override;
  // The pictures' clicks.
  void MiniBtn_Click();
  void CloseBtn_Click();

  // Browser events.
  void BeforeNavigate2(std::string_view url, bool& cancel) override;
  void DownloadBegin() override;
  void DocumentComplete(std::string_view url, bool topLevel) override;
  // The login page cannot be loaded: the client's own page says why, and
  // its retry loads the login page again.
  void NavigateError(std::string_view url, const plat::NavigateFailure& failure) override;
  bool ShowsError() const { return m_showsError; }
  void NewWindow(std::string_view url, bool userGesture, bool& processed) override;

 private:
  void ShowBothAndUnloadSplash();
  void ReleaseWindows();
  void LoadGame(std::string_view url);
  void LoadIn(std::shared_ptr<plat::BrowserSpace> space);

  plat::Services m_services;
  plat::BrowserFactory& m_browsers;
  NewWindowGate m_newWindows;  // the login page's new windows
  Links m_links;
  LoginBgFrm m_bg;
  std::unique_ptr<plat::Form> m_form;
  std::unique_ptr<plat::ChildWindow> m_MiniBtn;
  std::unique_ptr<plat::ChildWindow> m_CloseBtn;
  std::unique_ptr<plat::ChildWindow> m_Picture1;
  std::unique_ptr<plat::Browser> m_browser;
  std::shared_ptr<plat::HtmlDocument> m_HTMLDoc;
  std::shared_ptr<plat::BrowserSpace> m_space;  // held from Show to the unload
  bool m_arrived = false;                       // both windows shown for this session
  bool m_showsError = false;                    // the client's error page is shown
};

}  // namespace brek
