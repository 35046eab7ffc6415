#include "mainwindow/web_main_frm.h"

#include <exception>
#include <utility>

#include "app/public_data.h"
#include "base/go_on.h"
#include "base/required.h"
#include "tabstrip/tab_item.h"

namespace brek {
namespace {

constexpr int kCloseBitmap = 103, kMinMaxBitmap = 102, kMinBitmap = 101, kToolBitmap = 104;
constexpr int kTextButtonBitmap = 203, kOtherUserIcon = 204, kGameSiteIcon = 205;

}  // namespace

std::string MinMaxName(bool maximised) {
  return maximised ? "还原" : "最大化";
}

std::string VersionCaption(Version v) {
  return "版本号:" + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
         std::to_string(v.revision);
}

WebMainFrm::WebMainFrm(const MainWindowPorts& ports, MainWindowHooks hooks)
    : m_ports(ports),
      m_hooks(std::move(hooks)),
      m_zooms(m_ports.services.files, m_ports.services.app, m_hooks.settingsFile) {}

WebMainFrm::~WebMainFrm() {
  if (m_form) Unload();
}

int WebMainFrm::Tpp() const {
  return twips::WholePerPixel(m_ports.screen.TwipsPerPixelX());
}

iButton* WebMainFrm::Button(MainControl c) const {
  switch (c) {
    case MainControl::OtherUserBtn:
      return m_OtherUserBtn.get();
    case MainControl::GameSpaceBtn:
      return m_GameSpaceBtn.get();
    case MainControl::web_tool:
      return m_web_tool.get();
    case MainControl::web_min:
      return m_web_min.get();
    case MainControl::web_minmax:
      return m_web_minmax.get();
    case MainControl::web_close:
      return m_web_close.get();
    default:
      return nullptr;
  }
}

std::unique_ptr<iButton> WebMainFrm::MakeButton(MainControl c) {
  std::unique_ptr<iButton> b = Required(m_ports.skin.buttons.CreateiButton(m_form->Handle()), "button");
  const TwipsRect r = MainDesignGeometry(c);
  b->Move(r.left, r.top, r.width, r.height);
  return b;
}

void WebMainFrm::CreateControls() {
  const WindowHandle hwnd = m_form->Handle();
  CreateTitleRow(hwnd);
  CreateTabStrip(hwnd);
  CreateButtons();
  const auto arrow = [this] { m_ports.screen.SetArrowCursor(); };
  m_pCnt = m_form->AddPanel({4, 32, 4 + 1028, 32 + 603}, kBackColor, {arrow, {}});
  m_Picture1 = m_form->AddPanel({4, 32, 4 + 1028, 32 + 603}, Rgb(255, 255, 255), {});
  // A browser the platform cannot make leaves the placeholder empty.
  m_WebBrowser1 = m_ports.browsers.CreateBrowser(m_Picture1->Handle(), nullptr);

  m_appmenu = {{kMenuRefresh, "刷新(F5)"},
               {kMenuHideRestore, "隐藏/恢复(F10)"},
               {kMenuClearCache, "清除缓存"},
               {kMenuLine, "-"},
               {kMenuUpdate, "更新"},
               {kMenuVersion, "版本号:"},
               {kMenuExit, "退出"}};
}

void WebMainFrm::CreateTitleRow(WindowHandle hwnd) {
  const auto arrow = [this] { m_ports.screen.SetArrowCursor(); };
  m_WebBForm = Required(m_ports.skin.titleFrames.CreateBForm(hwnd), "title frame");
  m_WebBForm->BackColor("14606046");  // RGB(222, 222, 222)
  m_WebBForm->HasLogo(true);
  const TwipsRect r = MainDesignGeometry(MainControl::WebBForm);
  m_WebBForm->Move(r.left, r.top, r.width, r.height);
  m_WebBForm->events.MouseMove = [arrow](std::int16_t&, std::int16_t&, float&, float&) { arrow(); };
  m_PicLogo = m_form->AddPicture(twips::ToPixels(MainDesignGeometry(MainControl::PicLogo), Tpp()),
                                 kLogoBitmap, kBackColor, {arrow, {}});
}

void WebMainFrm::CreateTabStrip(WindowHandle hwnd) {
  plat::PropertyBag design;
  const plat::PropertyValue none = std::string();
  design.WriteProperty("TabStyle", std::int32_t{1}, none);
  design.WriteProperty("TabLeftSize", std::int32_t{10}, none);
  design.WriteProperty("TabRightSize", std::int32_t{0}, none);
  m_WebuTab = Required(m_ports.tabStrips.CreateTabStrip(hwnd, design), "tab strip");
  m_WebuTab->Move(twips::ToPixels(MainDesignGeometry(MainControl::WebuTab), Tpp()));
  uTab& strip = m_WebuTab->Strip();
  strip.TabChanged = [this] { WebuTab_TabChanged(); };
  strip.OnMouseDown = [this](std::int32_t i, std::int16_t& button, std::int16_t&, float&, float&) {
    WebuTab_OnMouseDown(i, button);
  };
  strip.OnMouseHover = [this](std::int32_t i, std::int16_t&, std::int16_t&, float&, float&) {
    WebuTab_OnMouseHover(i);
  };
  strip.OnMouseMove = [this](std::int32_t, std::int16_t&, std::int16_t&, float&, float&) {
    WebuTab_OnMouseMove();
  };
  strip.OnItemColose = [this](std::int32_t i, bool& cancel) { WebuTab_OnItemColose(i, cancel); };
}

void WebMainFrm::CreateButtons() {
  m_OtherUserBtn = MakeButton(MainControl::OtherUserBtn);
  m_GameSpaceBtn = MakeButton(MainControl::GameSpaceBtn);
  m_web_tool = MakeButton(MainControl::web_tool);
  m_web_min = MakeButton(MainControl::web_min);
  m_web_minmax = MakeButton(MainControl::web_minmax);
  m_web_close = MakeButton(MainControl::web_close);
  const plat::FontSpec textFont{"宋体", 9, 400, false, true};
  struct TextButton {
    iButton& button;
    const char* caption;
    int icon;
  } textButtons[] = {{*m_OtherUserBtn, "登录其他帐号", kOtherUserIcon},
                     {*m_GameSpaceBtn, "游戏官网", kGameSiteIcon}};
  for (const TextButton& t : textButtons) {
    t.button.cFont(textFont);
    t.button.cForeColor(Rgb(255, 255, 255));
    t.button.BackPicture(m_ports.skin.pictures.LoadPicture("BITMAP", kTextButtonBitmap));
    t.button.Icon(m_ports.skin.pictures.LoadPicture("PNG", t.icon));
    t.button.Caption(t.caption);
  }
  m_web_minmax->Style(1);
  // What assistive technologies call the caption row's buttons (the text
  // buttons are named by their captions; the maximise button by its face).
  m_web_min->AccessibleName("最小化");
  m_web_close->AccessibleName("关闭");
  m_web_tool->AccessibleName("菜单");
  m_OtherUserBtn->events.Click = [this] { OtherUserBtn_Click(); };
  m_GameSpaceBtn->events.Click = [this] { GameSpaceBtn_Click(); };
  m_web_tool->events.Click = [this] { web_tool_Click(); };
  m_web_min->events.Click = [this] { web_min_Click(); };
  m_web_minmax->events.Click = [this] { web_minmax_Click(); };
  m_web_close->events.Click = [this] { web_close_Click(); };
}

void WebMainFrm::Load() {
  if (m_form) return;
  m_bExit = false;
  plat::FormOptions options;
  options.clientSize = twips::ToPixels(kMainDesignSize);
  options.frameless = true;
  options.taskbarButton = true;
  m_form = m_ports.skin.forms.CreateForm(options, this);
  m_form->SetBackColor(kBackColor);
  // The persistent surface exists before the children, which lie above it.
  m_surface = Required(m_ports.skin.extras.PersistentSurface(m_form->Handle(), kBackColor), "window surface");
  CreateControls();
  StartUp();
}

void WebMainFrm::StartUp() {
  const WindowHandle hwnd = m_form->Handle();
  // 1-4: icons, the notification icon and the hot-key hook.
  AddIconsAndHook(hwnd);
  WatchKeys(hwnd);
  // Other programs hand the window game addresses on its link topic.
  m_linkTopic = m_ports.linkTopics.ServeLinkTopic(
      kLinkTopic, [this](std::string_view command) { return LinkExecute(command); });

  // 5, 6: captions.
  for (plat::MenuItem& item : m_appmenu)
    if (item.id == kMenuVersion) item.caption = VersionCaption(m_ports.services.app.GetVersion());
  m_WebBForm->Caption(std::string(GameTitle));
  m_form->SetCaption(ClientCaption);

  // 7: the frame object; persistent drawing; no caption or border from now.
  m_objStyle = std::make_unique<cSetStyle>(m_ports.windowFrames, m_ports.screen, *this);
  m_sizeWatch = m_ports.skin.extras.WatchSize(hwnd, [this](Size s) { Form_Resize(s); });
  m_objStyle->SetWindowStyle(hwnd);

  // 8: dragging the title frame moves the window.
  m_WebBForm->frmHwnd(hwnd);

  // 9: centred on the screen.
  CentreOnScreen();

  // 10: the caption-row skins; the maximise button shows its restore face.
  PictureLoader& pictures = m_ports.skin.pictures;
  m_web_close->BackPicture(pictures.LoadPicture("BITMAP", kCloseBitmap));
  m_web_minmax->BackPicture(pictures.LoadPicture("BITMAP", kMinMaxBitmap));
  m_web_min->BackPicture(pictures.LoadPicture("BITMAP", kMinBitmap));
  m_web_tool->BackPicture(pictures.LoadPicture("BITMAP", kToolBitmap));
  m_web_minmax->Value(true);

  // 11: pages live in pCnt; the strip may draw from now on.
  m_WebuTab->Strip().SethContainerWnd(m_pCnt->Handle());
  m_WebuTab->Strip().LockReDraw(false);

  // 12: the logo (its child shows the bitmap from creation on).
  m_PicLogo->SetVisible(true);

  // 13: maximised to the work area; the centred rectangle is remembered.
  web_minmax_Click();

  Form_Resize(m_ports.skin.extras.ClientSize(hwnd));
}

void WebMainFrm::AddIconsAndHook(WindowHandle hwnd) {
  const std::optional<std::string> temp = TempFolder(m_ports.services.app);
  const std::string iconFile = temp ? *temp + std::string(GameCode) + ".ico" : std::string();
  if (!iconFile.empty()) m_form->SetIconFromFile(iconFile, 16, false);
  if (m_hooks.addNotifyIcon) m_hooks.addNotifyIcon(hwnd, iconFile, std::string(ClientCaption));
  if (!iconFile.empty()) m_form->SetIconFromFile(iconFile, 32, true);
  if (m_hooks.hookMainWindow) m_hooks.hookMainWindow(hwnd);
}

void WebMainFrm::WatchKeys(WindowHandle hwnd) {
  // F5 refreshes as the menu's caption says; a key of this window only.
  m_refreshKey = m_ports.hotKeys.WatchKey(hwnd, plat::kVkF5, [this] { appmenu_Click(kMenuRefresh); });
  WatchZoomKeys(hwnd);
  // Ctrl+Tab and the other tab keys, as a press on the tab.
  m_tabKeys = m_ports.hotKeys.WatchKeys(
      hwnd, [this](unsigned modifiers, int key) { return m_WebuTab->Strip().HandleKey(modifiers, key); });
}

// Computed in twips as the window measures, on the primary monitor,
// wherever that lies on the screen.
void WebMainFrm::CentreOnScreen() {
  const int tpp = Tpp();
  const Rect screen = m_ports.screen.ScreenRect();
  const Rect b = m_form->Bounds();
  const int left = (screen.Width() * tpp - b.Width() * tpp) / 2;
  const int top = (screen.Height() * tpp - b.Height() * tpp) / 2;
  m_form->Move({screen.left + twips::ToPixels(left, tpp), screen.top + twips::ToPixels(top, tpp)});
}

void WebMainFrm::WatchZoomKeys(WindowHandle hwnd) {
  const struct {
    int key;
    ZoomCommand command;
  } keys[] = {{plat::kVkOemPlus, ZoomCommand::In},   {plat::kVkAdd, ZoomCommand::In},
              {plat::kVkOemMinus, ZoomCommand::Out}, {plat::kVkSubtract, ZoomCommand::Out},
              {plat::kVk0, ZoomCommand::Reset},      {plat::kVkNumpad0, ZoomCommand::Reset}};
  for (const auto& k : keys)
    m_zoomKeys.push_back(m_ports.hotKeys.WatchKeyChord(hwnd, plat::kModControl, k.key,
                                                       [this, c = k.command] { ZoomCurrentTab(c); }));
  m_zoomKeys.push_back(m_ports.hotKeys.WatchControlWheel(hwnd, [this](int notches) {
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i)
      ZoomCurrentTab(notches > 0 ? ZoomCommand::In : ZoomCommand::Out);
  }));
}

WebUrl* WebMainFrm::CurrentPage() const {
  if (!m_form) return nullptr;
  CTabItems& items = m_WebuTab->Strip().TabItems();
  const std::int32_t selected = m_WebuTab->Strip().Selected();
  if (selected < 0 || selected >= items.Count()) return nullptr;
  const std::shared_ptr<CTabItem> item = items.Item(selected);
  return item ? dynamic_cast<WebUrl*>(item->Form().get()) : nullptr;
}

void WebMainFrm::FocusCurrentPage() {
  if (WebUrl* page = CurrentPage()) page->Focus();
}

void WebMainFrm::ZoomCurrentTab(ZoomCommand command) {
  WebUrl* page = CurrentPage();
  if (!page) return;
  const int level = NextZoom(page->Zoom(), command);
  if (level == page->Zoom()) return;
  page->SetZoom(level);
  m_zooms.Remember(page->URL(), level);
}

void WebMainFrm::SetPagesMuted(bool muted) {
  m_muted = muted;
  CTabItems& items = m_WebuTab->Strip().TabItems();
  for (std::int32_t i = 0; i < items.Count(); ++i)
    if (const std::shared_ptr<CTabItem> item = items.Item(i))
      if (auto* page = dynamic_cast<WebUrl*>(item->Form().get())) page->SetMuted(muted);
}

void WebMainFrm::PlaceTwips(MainControl c, const TwipsRect& r) {
  const Rect px = twips::ToPixels(r, Tpp());
  switch (c) {
    case MainControl::WebBForm:
      m_WebBForm->Move(r.left, r.top, r.width, r.height);
      m_WebBForm->Printform(m_surface->Surface(), kBackColor);
      m_surface->Present();
      break;
    case MainControl::WebuTab:
      m_WebuTab->Move(px);
      break;
    case MainControl::Picture1:
      m_Picture1->Move(px);
      Picture1_Resize({px.Width(), px.Height()});
      break;
    case MainControl::pCnt:
      m_pCnt->Move(px);
      break;
    default:
      if (iButton* b = Button(c)) b->Move(r.left, r.top);
      break;
  }
}

void WebMainFrm::Form_Resize(Size px) {
  if (!m_form || m_objStyle->IsMinimized() || px.cx <= 0 || px.cy <= 0) return;
  const int tpp = Tpp();
  const int w = px.cx * tpp;
  const int h = px.cy * tpp;
  const int titleHeight = m_WebBForm->SizeTwips().cy;
  const int tabHeight = m_WebuTab->SizePixels().cy * tpp;
  m_lastLayout = LayoutMainWindow(w, h, titleHeight, tabHeight, tpp);
  bool shaped = false;
  for (const LayoutStep& step : m_lastLayout.steps) {
    // Each step on its own: one that cannot be carried out is skipped.
    if (step.geometry) {
      GoOn("WebMainFrm.Resize", [&] { PlaceTwips(step.control, *step.geometry); });
    }
    if (!shaped) {
      shaped = true;  // the shape comes right after the title frame
      std::int16_t right = static_cast<std::int16_t>(m_lastLayout.shape.right);
      std::int16_t bottom = static_cast<std::int16_t>(m_lastLayout.shape.bottom);
      std::int16_t ew = kMainCornerEllipse, eh = kMainCornerEllipse;
      RectRgn(m_form->Handle(), right, bottom, ew, eh);
    }
  }
}

void WebMainFrm::Picture1_Resize(Size px) {
  // The placeholder browser's border lies outside the pane and is cut off.
  if (m_WebBrowser1) m_WebBrowser1->Move({-2, -2, px.cx + 2, px.cy + 2});
}

void WebMainFrm::RectRgn(WindowHandle hWnd, std::int16_t& right, std::int16_t& bottom,
                         std::int16_t& ellipseWidth, std::int16_t& ellipseHeight) {
  m_ports.skin.extras.SetRoundRectRegion(hWnd, right, bottom, ellipseWidth, ellipseHeight);
}

void WebMainFrm::SetURL(std::string_view strURL) {
  m_ports.services.app.LogEvent("WebMainFrm.SetURL: " + std::string(strURL));
  Load();
  OpenGameTab(strURL);
}

void WebMainFrm::SetAccountURL(std::string_view strURL, const std::shared_ptr<plat::BrowserSpace>& space) {
  m_ports.services.app.LogEvent("WebMainFrm.SetURL: " + std::string(strURL) + " (an account's own space)");
  Load();
  OpenGameTab(strURL, space);
}

void WebMainFrm::Show() {
  Load();
  m_form->Show();
  if (m_muted) SetPagesMuted(false);
  FocusCurrentPage();
}

void WebMainFrm::OpenGameTab(std::string_view url, const std::shared_ptr<plat::BrowserSpace>& space) {
  if (!m_form) return;
  const std::string key = "Game" + std::string(url);
  CTabItems& items = m_WebuTab->Strip().TabItems();
  const std::int32_t found = items.FindItem(key);
  if (found < 0) {
    auto page = std::make_shared<WebUrl>(m_ports, m_newWindows, m_zooms, space);
    page->Load();
    if (m_muted) page->SetMuted(true);  // opened while the window is hidden
    page->OpenURL(url);
    items.Add(key, page, key);
    m_WebuTab->Strip().SetSelected(items.Count() - 1);
  } else {
    m_WebuTab->Strip().SetSelected(found);
  }
  m_Picture1->SetVisible(false);
  FocusCurrentPage();
}

// ---- closing ----------------------------------------------------------------

void WebMainFrm::RequestClose() {
  // Run from the message loop, after the event that asked for it: the
  // closing sequence may unload the control that raised the event.
  if (m_closePosted || !m_form) return;
  m_closePosted = true;
  m_ports.skin.extras.Post([this, life = m_life.Watch()] {
    if (!life.Alive()) return;  // the window object went first
    m_closePosted = false;
    QueryUnload();
  });
}

bool WebMainFrm::QueryUnload() {
  if (!m_form) return true;
  // A request while the dialog is open is the same request: ask once.
  if (m_closing) return false;
  if (!m_bExit) {
    m_closing = true;
    MsgFrm dialog(m_ports.skin, *this);
    dialog.ShowModal(m_form->Handle());
    m_closing = false;
    if (!m_bExit) return false;
  }
  Unload();
  return true;
}

void WebMainFrm::CloseConfirmed() {
  m_bExit = true;
  RequestClose();
}

void WebMainFrm::OnQueryClose(bool& cancel) {
  // The window's own close handling (a close that did not come through the
  // system close command, which the frame object reports instead).
  cancel = true;
  RequestClose();
}

void WebMainFrm::CloseClick() {
  web_close_Click();
}

void WebMainFrm::Unload() {
  if (!m_form) return;
  const WindowHandle hwnd = m_form->Handle();
  if (m_hooks.unhookMainWindow) m_hooks.unhookMainWindow(hwnd);
  m_linkTopic.Reset();
  m_refreshKey.Reset();
  m_zoomKeys.clear();
  m_tabKeys.Reset();
  m_WebuTab->Strip().TabItems().Clear();
  m_objStyle.reset();
  m_sizeWatch.Reset();
  m_WebBrowser1.reset();
  m_Picture1.reset();
  m_web_close.reset();
  m_web_minmax.reset();
  m_web_min.reset();
  m_web_tool.reset();
  m_GameSpaceBtn.reset();
  m_OtherUserBtn.reset();
  m_WebuTab.reset();
  m_pCnt.reset();
  m_PicLogo.reset();
  m_WebBForm.reset();
  m_surface.reset();
  m_form.reset();
}

// ---- commands -----------------------------------------------------------------

void WebMainFrm::web_close_Click() {
  RequestClose();
}

void WebMainFrm::web_min_Click() {
  if (m_form) m_form->Minimize();
}

void WebMainFrm::web_minmax_Click() {
  if (!m_objStyle) return;
  const bool maximised = m_objStyle->CallWindowStateChange();
  m_web_minmax->AccessibleName(MinMaxName(maximised));
  // Only a restored window can be dragged by its title frame.
  m_WebBForm->frmHwnd(maximised ? 0 : hWnd());
}

void WebMainFrm::web_tool_Click() {
  ShowProgramMenu(std::nullopt);
}

void WebMainFrm::ShowProgramMenu(std::optional<Point> at) {
  if (!m_form) return;
  const int id = at ? m_ports.skin.extras.TrackPopupMenuAt(m_form->Handle(), m_appmenu, *at)
                    : m_ports.skin.extras.TrackPopupMenu(m_form->Handle(), m_appmenu);
  if (id) appmenu_Click(id);
}

void WebMainFrm::ToggleVisible() {
  if (!m_form) return;
  const bool hide = m_form->IsVisible();
  if (hide)
    m_form->Hide();
  else
    m_form->Show();
  // The player who hides the game does not want to hear it.
  SetPagesMuted(hide);
}

bool WebMainFrm::LinkExecute(std::string_view command) {
  plat::App& app = m_ports.services.app;
  // The length first: nothing else reads a text that is too long.
  if (command.size() > kMaxLinkAddress) {
    app.LogEvent("WebMainFrm.LinkExecute: refused a command of " + std::to_string(command.size()) +
                 " bytes, longer than the " + std::to_string(kMaxLinkAddress) + " an address may have");
    return false;
  }
  if (!m_form) return false;
  // Only a web address opens a tab: another program must not make a page
  // show a local file, run script or reach a program.
  if (!IsWebAddress(command)) {
    app.LogEvent("WebMainFrm.LinkExecute: refused a command of " + std::to_string(command.size()) +
                 " bytes that is not a web address");
    return false;
  }
  // The exit dialog is asking: whatever the answer, a new tab would be lost.
  if (m_closing) {
    app.LogEvent("WebMainFrm.LinkExecute: refused while the exit dialog is open");
    return false;
  }
  CTabItems& items = m_WebuTab->Strip().TabItems();
  if (items.Count() >= kMaxLinkTabs && items.FindItem("Game" + std::string(command)) < 0) {
    app.LogEvent("WebMainFrm.LinkExecute: refused a new tab, " + std::to_string(items.Count()) +
                 " are open and another program may open no more than " + std::to_string(kMaxLinkTabs));
    return false;
  }
  if (m_objStyle->IsMinimized()) m_form->Restore();
  // Hidden by F10, the icon or the menu: the address was sent to be seen.
  if (!m_form->IsVisible()) Show();
  OpenGameTab(command);
  return true;
}

void WebMainFrm::GameSpaceBtn_Click() {
  m_ports.services.app.ShellOpen(GameSiteURL, "");
}

void WebMainFrm::OtherUserBtn_Click() {
  if (m_hooks.showLogin) m_hooks.showLogin();
}

void WebMainFrm::appmenu_Click(int id) {
  switch (id) {
    case kMenuRefresh:
      if (!m_form) break;
      if (m_Picture1->IsVisible()) {
        if (m_WebBrowser1) m_WebBrowser1->Refresh();
      } else {
        try {
          m_WebuTab->Strip().RefreshPage();
        } catch (const std::exception&) {
          // No tab selected: nothing to refresh.
        }
      }
      break;
    case kMenuHideRestore:
      ToggleVisible();
      break;
    case kMenuClearCache:
      if (m_hooks.clearCache) m_hooks.clearCache();
      m_ports.services.app.MessageBox("缓存已清理完毕！", plat::MsgButtons::Ok, plat::MsgIcon::Information,
                                      "缓存清理");
      break;
    case kMenuUpdate:
      if (m_hooks.checkForUpdate) m_hooks.checkForUpdate();
      break;
    case kMenuExit:
      web_close_Click();
      break;
    default:
      break;
  }
}

// ---- tab strip ------------------------------------------------------------------

void WebMainFrm::WebuTab_TabChanged() {
  m_Picture1->SetVisible(false);
  FocusCurrentPage();
}

void WebMainFrm::WebuTab_OnMouseDown(std::int32_t index, std::int16_t) {
  m_ports.screen.SetArrowCursor();
  // The empty part of the strip works as a caption bar while restored.
  if (!m_web_minmax->Value() && index < 0) m_form->BeginDragMove();
}

void WebMainFrm::WebuTab_OnMouseHover(std::int32_t index) {
  CTabItems& items = m_WebuTab->Strip().TabItems();
  std::string tip;
  if (index >= 0 && index < items.Count())
    if (auto item = items.Item(index)) tip = item->Caption();
  m_ports.skin.extras.SetToolTip(m_WebuTab->Handle(), tip);
}

void WebMainFrm::WebuTab_OnMouseMove() {
  m_ports.screen.SetArrowCursor();
}

void WebMainFrm::WebuTab_OnItemColose(std::int32_t, bool& cancel) {
  if (m_WebuTab->Strip().TabItems().Count() <= 1) {
    // The last tab stays; closing it means closing the window.
    web_close_Click();
    cancel = true;
  }
}

}  // namespace brek
