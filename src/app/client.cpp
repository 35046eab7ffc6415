/*
 * Ties the splash, the login window and the main window slot together with callbacks, then runs
 * the message loop if the splash is still shown after Start.
 */
#include "app/client.h"

#include <memory>
#include <utility>

#include "app/game_window.h"
#include "app/load_frm.h"
#include "app/login_frm.h"
#include "app/update_check.h"

namespace brek {

int RunClient(const MainWindowPorts& ports, MainWindowHooks hooks,
              std::function<void(std::function<void()>)> post, const std::function<int()>& messageLoop) {
  // The login window outlives the main window: it may be open over the
  // game when the loop ends.
  std::unique_ptr<LoginFrm> login;
  if (!hooks.showLogin) {
    // Captured by reference because login is still null here; a call before loadLogin has run does
    // nothing.
    hooks.showLogin = [&login] {
      if (login) login->Show();
    };
  }
  MainWindowSlot mainWindow(ports, std::move(hooks));
  LoadFrm::Hooks startup;
  startup.checkForUpdate = StartupUpdateCheck();
  startup.post = std::move(post);
  startup.loadLogin = [&](LoadFrm& splash) {
    login = std::make_unique<LoginFrm>(
        ports.services, ports.browsers,
        LoginFrm::Links{&splash, [&mainWindow]() -> IGameWindow& { return mainWindow.GameWindow(); }});
    login->Load();
  };
  // Declared last, so destroyed first: LoginFrm's destructor must not touch its splash link.
  LoadFrm loadFrm(ports.services, startup);
  loadFrm.Start();
  if (loadFrm.GetState() != LoadFrm::State::SplashShown) return 0;
  return messageLoop();
}

}  // namespace brek
