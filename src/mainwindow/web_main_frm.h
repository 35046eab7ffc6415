#pragma once
// WebMainFrm: the window in which the game is played. A borderless, rounded
// window with the skinned title frame, the logo, six skinned buttons and the
// tab strip in its top row, and below it one tab page per game address. It
// starts maximised to the work area and asks before it closes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_window.h"
#include "app/new_window_gate.h"
#include "app/zoom_settings.h"
#include "base/life_token.h"
#include "base/subscription.h"
#include "controls/bform.h"
#include "controls/ibutton.h"
#include "mainwindow/main_parts.h"
#include "mainwindow/msg_frm.h"
#include "mainwindow/set_style.h"
#include "mainwindow/web_main_layout.h"
#include "mainwindow/web_url.h"
#include "platform/form.h"
#include "platform/window_extras.h"

namespace brek {

// The program menu's items.
enum AppMenuId : int {
  kMenuLine = 0,
  kMenuRefresh = 1,
  kMenuHideRestore = 2,
  kMenuClearCache = 3,
  kMenuUpdate = 4,
  kMenuVersion = 5,
  kMenuExit = 6,
};

// "版本号:" followed by major.minor.revision.
std::string VersionCaption(Version v);
// What assistive technologies call the maximise button: what it does next.
std::string MinMaxName(bool maximised);

class WebMainFrm final : public IGameWindow,
                         public IExitOwner,
                         public plat::FormEvents,
                         public cSetStyleEvents {
 public:
  static constexpr Color kBackColor = Rgb(222, 222, 222);
  static constexpr int kLogoBitmap = 105;

  // hooks: the commands other parts of the client fill; the slot that
  // makes the window fills the icon and hook commands.
  WebMainFrm(const MainWindowPorts& ports, MainWindowHooks hooks);
  ~WebMainFrm() override;
  WebMainFrm(const WebMainFrm&) = delete;
  WebMainFrm& operator=(const WebMainFrm&) = delete;

  // Loads the window (controls at their designed places, then the start-up
  // sequence). Using the window loads it first.
  void Load();
  bool IsLoaded() const { return m_form != nullptr; }
  // The unload order: hooks, tab pages, frame object; then the window.
  void Unload();

  // IGameWindow
  void SetURL(std::string_view strURL) override;
  void SetAccountURL(std::string_view strURL, const std::shared_ptr<plat::BrowserSpace>& space) override;
  void Show() override;

  // Opens the tab for a game address, or selects the one that shows it. A
  // new tab's page lives in the space (the default one for nothing); a tab
  // found keeps the space it has.
  void OpenGameTab(std::string_view url, const std::shared_ptr<plat::BrowserSpace>& space = nullptr);

  // The link topic's execute command: shows the window (un-minimised, and
  // shown again when it was hidden) and opens the address's tab. Only an
  // http or https address with a host is taken, none longer than
  // kMaxLinkAddress, no new tab past kMaxLinkTabs, and none while the exit
  // dialog asks; returns whether it was taken.
  bool LinkExecute(std::string_view command);
  static constexpr char kLinkTopic[] = "VornithDDE";
  // A game address is a few hundred bytes; one of megabytes, which a browser
  // would still load, held the window for seconds and took its memory to
  // gigabytes. Longer text from another program is refused unread.
  static constexpr std::size_t kMaxLinkAddress = 8 * 1024;
  // Every tab is a web process of its own (tens of megabytes): another
  // program may select any open tab, but opens no new one while this many
  // are open. The player's own logins are not limited.
  static constexpr std::int32_t kMaxLinkTabs = 16;

  // Visible -> hidden, hidden -> visible (the menu, F10 and the icon).
  // The pages are silent while the window is hidden.
  void ToggleVisible();
  bool PagesMuted() const { return m_muted; }

  // Ctrl + wheel and the zoom keys: the current tab's page, remembered for
  // its host.
  void ZoomCurrentTab(ZoomCommand command);
  WebUrl* CurrentPage() const;
  // The keys go to the game: the selected tab's page takes the keyboard.
  void FocusCurrentPage();
  ZoomSettings& Zooms() { return m_zooms; }
  // The program menu at the point (screen pixels) or at the pointer; runs
  // the chosen command.
  void ShowProgramMenu(std::optional<Point> at);

  // IExitOwner
  void SetExit(bool exit) override { m_bExit = exit; }
  void RectRgn(WindowHandle hWnd, std::int16_t& right, std::int16_t& bottom, std::int16_t& ellipseWidth,
               std::int16_t& ellipseHeight) override;

  bool m_bExit = false;

  // The closing sequence: closes at once when leaving was confirmed, asks
  // through the exit dialog otherwise. Returns whether the window unloaded.
  bool QueryUnload();
  // Leaving is confirmed (the update command): the window closes without
  // asking, once the current event has returned.
  void CloseConfirmed();

  // Commands and handlers.
  void web_close_Click();
  void web_min_Click();
  void web_minmax_Click();
  void web_tool_Click();
  void GameSpaceBtn_Click();
  void OtherUserBtn_Click();
  void appmenu_Click(int id);
  void Form_Resize(Size pixels);
  void Picture1_Resize(Size pixels);
  void OnQueryClose(bool& cancel) override;
  void CloseClick() override;  // objStyle_CloseClick

  // Tab strip handlers.
  void WebuTab_TabChanged();
  void WebuTab_OnMouseDown(std::int32_t index, std::int16_t button);
  void WebuTab_OnMouseHover(std::int32_t index);
  void WebuTab_OnMouseMove();
  void WebuTab_OnItemColose(std::int32_t index, bool& cancel);

  // For the next parts and for tests.
  plat::Form* PlatformForm() const { return m_form.get(); }
  WindowHandle hWnd() const { return m_form ? m_form->Handle() : 0; }
  cSetStyle* objStyle() const { return m_objStyle.get(); }
  BForm* WebBForm() const { return m_WebBForm.get(); }
  uTab* WebuTab() const { return m_WebuTab ? &m_WebuTab->Strip() : nullptr; }
  TabStripSite* WebuTabSite() const { return m_WebuTab.get(); }
  iButton* Button(MainControl c) const;
  plat::ChildWindow* Picture1() const { return m_Picture1.get(); }
  plat::ChildWindow* pCnt() const { return m_pCnt.get(); }
  plat::ChildWindow* PicLogo() const { return m_PicLogo.get(); }
  plat::Browser* WebBrowser1() const { return m_WebBrowser1.get(); }
  const std::vector<plat::MenuItem>& appmenu() const { return m_appmenu; }
  // The last layout carried out (for tests).
  const MainLayout& LastLayout() const { return m_lastLayout; }
  // What the pages' requests for new windows pass through.
  NewWindowGate& NewWindows() { return m_newWindows; }

 private:
  void CreateControls();
  void CreateTitleRow(WindowHandle hwnd);
  void CreateTabStrip(WindowHandle hwnd);
  void CreateButtons();
  void StartUp();
  void AddIconsAndHook(WindowHandle hwnd);
  void WatchKeys(WindowHandle hwnd);
  void CentreOnScreen();
  std::unique_ptr<iButton> MakeButton(MainControl c);
  void PlaceTwips(MainControl c, const TwipsRect& r);
  int Tpp() const;
  void RequestClose();
  void WatchZoomKeys(WindowHandle hwnd);
  void SetPagesMuted(bool muted);

  MainWindowPorts m_ports;
  MainWindowHooks m_hooks;
  // Before the tab strip, whose pages use it, so that it outlives them.
  NewWindowGate m_newWindows;
  std::unique_ptr<plat::Form> m_form;
  std::unique_ptr<plat::WindowSurface> m_surface;
  Subscription m_sizeWatch;
  std::unique_ptr<cSetStyle> m_objStyle;
  std::unique_ptr<BForm> m_WebBForm;
  std::unique_ptr<plat::ChildWindow> m_PicLogo;
  std::unique_ptr<TabStripSite> m_WebuTab;
  std::unique_ptr<iButton> m_OtherUserBtn;
  std::unique_ptr<iButton> m_GameSpaceBtn;
  std::unique_ptr<iButton> m_web_tool;
  std::unique_ptr<iButton> m_web_min;
  std::unique_ptr<iButton> m_web_minmax;
  std::unique_ptr<iButton> m_web_close;
  std::unique_ptr<plat::ChildWindow> m_pCnt;
  std::unique_ptr<plat::ChildWindow> m_Picture1;
  std::unique_ptr<plat::Browser> m_WebBrowser1;
  std::vector<plat::MenuItem> m_appmenu;
  Subscription m_refreshKey;  // F5
  std::vector<Subscription> m_zoomKeys;
  Subscription m_tabKeys;  // Ctrl+Tab and the other tab keys
  ZoomSettings m_zooms;
  bool m_muted = false;
  Subscription m_linkTopic;
  MainLayout m_lastLayout{};
  bool m_closing = false;
  bool m_closePosted = false;
  LifeToken m_life;  // for posted tasks
};

}  // namespace brek
