// The Windows client: the start-up window takes over, then the message loop
// runs until no window is left.
#include "backend/win32/win.h"

#include <memory>

#include "app/game_window.h"
#include "app/load_frm.h"
#include "app/login_frm.h"
#include "app/update_check.h"
#include "backend/common/minisign_verifier.h"
#include "backend/win32/browser_ole.h"
#include "backend/win32/canvas_gdi.h"
#include "backend/win32/http_wininet.h"
#include "backend/win32/ibutton_host.h"
#include "backend/win32/main_window_parts.h"
#include "backend/win32/win_app.h"
#include "backend/win32/win_file_service.h"
#include "platform/services.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  brek::win32::WinApp app(instance);
  brek::plat::Services services;
  services.app = &app;
  services.forms = &app;
  brek::win32::OleBrowserFactory browsers;
  services.browsers = &browsers;
  brek::win32::WinInetHttpClient http;
  brek::win32::WinFileService files;
  brek::crypto::MinisignVerifier signatures;
  services.http = &http;
  services.files = &files;
  services.signatures = &signatures;
  brek::win32::GdiGraphics graphics(instance);
  brek::win32::WinControlFactory controls(graphics);
  services.buttons = &controls;
  services.frames = &controls;

  brek::LoadFrm::Hooks hooks;
  hooks.checkForUpdate = brek::StartupUpdateCheck();
  std::unique_ptr<brek::LoginFrm> login;
  brek::MainParts mainHooks;
  mainHooks.showLogin = [&] {
    if (login) login->Show();
  };
  mainHooks.settingsFile = brek::win32::SettingsFile(app);
  brek::win32::WinMainWindow mainWindow(services, graphics, controls, mainHooks);
  hooks.loadLogin = [&](brek::LoadFrm& splash) {
    login = std::make_unique<brek::LoginFrm>(
        services,
        brek::LoginFrm::Links{&splash, [&]() -> brek::IGameWindow& { return mainWindow.GameWindow(); }});
    login->Load();
  };
  // The splash is a layered window: it is on screen as soon as it is shown.
  hooks.post = [&](std::function<void()> task) { mainWindow.Extras().Post(std::move(task)); };
  brek::LoadFrm loadFrm(services, hooks);
  loadFrm.Start();
  if (loadFrm.GetState() != brek::LoadFrm::State::SplashShown) return 0;
  return app.Run();
}
