#pragma once
// The process's one main window: created and loaded on first use (the
// login's "app://loadgame" reaches it) from the ports a backend supplies.
#include <memory>
#include <optional>

#include "app/game_window.h"
#include "mainwindow/main_parts.h"
#include "mainwindow/mod_msg.h"
#include "mainwindow/trx_notify_icon.h"
#include "mainwindow/web_main_frm.h"

namespace brek {

class MainWindowSlot {
 public:
  // hooks: the commands other parts fill (update, login, cache, tray, hot
  // key). Without an update command of its own the window runs the menu's
  // update check with a download object of its own, closing itself after a
  // hand-off; without icon and hook commands the ports serve them.
  MainWindowSlot(const MainWindowPorts& ports, MainWindowHooks hooks);
  ~MainWindowSlot() = default;
  // The target and the hooks it fills hold this slot's address: it stays
  // where it was made.
  MainWindowSlot(const MainWindowSlot&) = delete;
  MainWindowSlot& operator=(const MainWindowSlot&) = delete;

  // The main window, created and loaded on first use.
  WebMainFrm& MainWindow();
  IGameWindow& GameWindow() { return MainWindow(); }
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

  MainWindowPorts m_ports;
  MainWindowHooks m_hooks;
  Target m_target{*this};
  // The icon lives as long as the window object: released after it.
  std::unique_ptr<TrxNotifyIcon> m_icon;
  std::unique_ptr<ModMsg> m_modMsg;
  std::unique_ptr<WebMainFrm> m_window;
};

}  // namespace brek
