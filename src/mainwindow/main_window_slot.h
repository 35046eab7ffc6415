#pragma once
// The process's one main window: created and loaded on first use (the
// login's "app://loadgame" reaches it) from the parts a backend supplies.
#include <memory>

#include "app/game_window.h"
#include "mainwindow/main_parts.h"
#include "mainwindow/mod_msg.h"
#include "mainwindow/trx_notify_icon.h"
#include "mainwindow/web_main_frm.h"
#include "platform/services.h"

namespace brek {

// What a backend builds the main window from, besides its services.
struct MainWindowPieces {
  plat::WindowExtras* extras = nullptr;
  BFormFactory* titleFrames = nullptr;
  iButtonFactory* buttons = nullptr;
  PictureLoader* pictures = nullptr;
  plat::Screen* screen = nullptr;
  plat::WindowFrameFactory* windowFrames = nullptr;
  TabStripFactory* tabStrips = nullptr;
  // The notification area, keys, message hooks and link topics; without
  // them the window has no icon, no F10 and F5 and no link topic.
  plat::NotifyArea* notifyArea = nullptr;
  plat::HotKeys* hotKeys = nullptr;
  plat::MessageHooks* messageHooks = nullptr;
  plat::LinkTopics* linkTopics = nullptr;
};

class MainWindowSlot {
 public:
  // hooks: the places other parts fill (update, login, cache, tray, hot
  // key). Without an update command of its own the window runs the menu's
  // update check with a download object of its own, closing itself after a
  // hand-off.
  MainWindowSlot(const plat::Services& services, const MainWindowPieces& pieces, MainParts hooks);

  // The main window, created and loaded on first use.
  WebMainFrm& Window();
  IGameWindow& GameWindow() { return Window(); }
  bool Created() const { return m_window != nullptr; }
  // The notification icon, once the window has added it (for tests).
  TrxNotifyIcon* NotifyIcon() const { return m_icon.get(); }

 private:
  // F10 and the icon act on the window through this.
  class Target final : public ModMsgTarget {
   public:
    explicit Target(MainWindowSlot& slot) : m_slot(slot) {}
    void ToggleWindow() override;
    void ShowProgramMenu(std::optional<Point> at) override;

   private:
    MainWindowSlot& m_slot;
  };

  MainParts m_parts;
  Target m_target{*this};
  // The icon lives as long as the window object: released after it.
  std::unique_ptr<TrxNotifyIcon> m_icon;
  std::unique_ptr<ModMsg> m_modMsg;
  std::unique_ptr<WebMainFrm> m_window;
};

}  // namespace brek
