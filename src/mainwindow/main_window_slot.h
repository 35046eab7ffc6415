#pragma once
// The process's one main window: created and loaded on first use (the
// login's "app://loadgame" reaches it) from the parts a backend supplies.
#include <memory>

#include "app/game_window.h"
#include "mainwindow/main_parts.h"
#include "mainwindow/web_main_frm.h"
#include "platform/services.h"

namespace brek {

class MainWindowSlot {
 public:
  // hooks: the places other parts fill (update, login, cache, tray, hot
  // key). Without an update command of its own the window runs the menu's
  // update check with a download object of its own, closing itself after a
  // hand-off.
  MainWindowSlot(const plat::Services& services, const WindowParts& parts, MainParts hooks);

  // The main window, created and loaded on first use.
  WebMainFrm& Window();
  IGameWindow& GameWindow() { return Window(); }
  bool Created() const { return m_window != nullptr; }

 private:
  WindowParts m_parts;
  MainParts m_hooks;
  std::unique_ptr<WebMainFrm> m_window;
};

}  // namespace brek
