// The Linux client: GTK start-up, then the start-up window takes over.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "app/game_window.h"
#include "app/load_frm.h"
#include "app/login_frm.h"
#include "app/update_check.h"
#include "backend/common/minisign_verifier.h"
#include "backend/gtk/browser_module.h"
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gtk_app.h"
#include "backend/gtk/http_curl.h"
#include "backend/gtk/ibutton_host.h"
#include "backend/gtk/main_window_parts.h"
#include "platform/file_service.h"
#include "platform/services.h"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  brek::gtk::GtkApp app(argc, argv);
  brek::plat::Services services;
  services.app = &app;
  services.forms = &app;
  brek::gtk::CurlHttpClient http;
  brek::plat::StdFileService files;
  brek::crypto::MinisignVerifier signatures;
  services.http = &http;
  services.files = &files;
  services.signatures = &signatures;
  brek::gtk::ModuleBrowserFactory browsers(app, app.ProgramFolder() + "/" + brek::gtk::kBrowserModuleFile);
  services.browsers = &browsers;
  brek::gtk::CairoGraphics graphics(app);
  brek::gtk::GtkControlFactory controls(graphics);
  services.buttons = &controls;
  services.frames = &controls;

  std::unique_ptr<brek::LoginFrm> login;
  brek::MainParts mainHooks;
  mainHooks.showLogin = [&] {
    if (login) login->Show();
  };
  mainHooks.clearCache = [&] { browsers.ClearWebsiteCache(); };
  // The player's settings live in the configuration folder (XDG).
  const std::string configFolder = std::string(g_get_user_config_dir()) + "/brekmoor";
  if (g_mkdir_with_parents(configFolder.c_str(), 0700) == 0)
    mainHooks.settingsFile = configFolder + "/settings.ini";
  else
    app.LogEvent("Settings: cannot make " + configFolder + "; zoom levels last for this run only");
  brek::gtk::GtkMainWindow mainWindow(services, graphics, controls, mainHooks);
  brek::LoadFrm::Hooks hooks;
  hooks.checkForUpdate = brek::StartupUpdateCheck();
  hooks.loadLogin = [&](brek::LoadFrm& splash) {
    login = std::make_unique<brek::LoginFrm>(
        services,
        brek::LoginFrm::Links{&splash, [&]() -> brek::IGameWindow& { return mainWindow.GameWindow(); }});
    login->Load();
  };
  hooks.post = [&](std::function<void()> task) {
    // A round trip first: the splash's map and expose events are then
    // waiting, and GTK paints them before it runs the posted task.
    gdk_display_sync(gdk_display_get_default());
    mainWindow.Extras().Post(std::move(task));
  };
  brek::LoadFrm loadFrm(services, hooks);
  loadFrm.Start();
  if (loadFrm.GetState() == brek::LoadFrm::State::SplashShown) gtk_main();
  return 0;
}
