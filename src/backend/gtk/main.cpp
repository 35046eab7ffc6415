// The Linux client: GTK and the platform's services, handed to the client's
// start-up; the GTK main loop runs once the splash is shown.
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>

#include "app/client.h"
#include "backend/common/minisign_verifier.h"
#include "backend/common/std_file_service.h"
#include "backend/gtk/browser_module.h"
#include "backend/gtk/button_host.h"
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gtk_app.h"
#include "backend/gtk/http_curl.h"
#include "backend/gtk/main_window_parts.h"
#include "backend/gtk/sha256_libcrypto.h"
#include "backend/gtk/updater_instance.h"
#include "platform/services.h"

namespace {

// The client's windows are placed by the client (the login window on its
// background, the splash centred), shaped, and F10 is a grab on the X root
// window: all of that is X11's. On a Wayland desktop GDK therefore takes the
// X11 display its XWayland offers, and opens Wayland itself only where no X
// display is at hand. A GDK_BACKEND the player set chooses instead. The
// choice is this process's own: the browser's processes see the environment
// as the player gave it and follow the display the client shows them on.
// GDK probes the GL driver as it opens the display, as any GTK program does:
// WebKit's hardware acceleration depends on it.
void InitGtk(int* argc, char*** argv) {
  if (g_getenv("GDK_BACKEND") == nullptr) gdk_set_allowed_backends("x11,wayland");
  gtk_init(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  InitGtk(&argc, &argv);
  brek::gtk::GtkApp app(argc, argv);
  brek::gtk::CurlHttpClient http;
  brek::plat::StdFileService files;
  {
    // Before anything opens a file of the install folder.
    brek::gtk::UpdaterInstanceLock lock;
    brek::FinishUpdateAtClientStart(app, files, [&] { return brek::gtk::ClaimUpdaterInstance(lock, app); });
  }
  brek::crypto::MinisignVerifier signatures(brek::gtk::NewLibcryptoSha256, app);
  brek::gtk::ModuleBrowserFactory browsers(app, app.ProgramFolder() + "/" + brek::gtk::kBrowserModuleFile);
  brek::gtk::CairoGraphics graphics(app);
  brek::gtk::GtkControlFactory controls(graphics);
  const brek::plat::Services services{app, app, http, files, signatures, brek::plat::SteadyClock()};
  brek::gtk::GtkMainPieces pieces(services, browsers, graphics, controls);

  brek::MainWindowHooks hooks;
  hooks.clearCache = [&browsers] { browsers.ClearWebsiteCache(); };
  // The player's settings live in the configuration folder (XDG).
  const std::string configFolder = std::string(g_get_user_config_dir()) + "/brekmoor";
  if (g_mkdir_with_parents(configFolder.c_str(), 0700) == 0)
    hooks.settingsFile = configFolder + "/settings.ini";
  else
    app.LogEvent("Settings: cannot make " + configFolder + "; zoom levels last for this run only");
  const auto post = [&pieces](std::function<void()> task) {
    // A round trip first: the splash's map and expose events are then
    // waiting, and GTK paints them before it runs the posted task.
    gdk_display_sync(gdk_display_get_default());
    pieces.Extras().Post(std::move(task));
  };
  return brek::RunClient(pieces.Ports(), std::move(hooks), post, [] {
    gtk_main();
    return 0;
  });
}
