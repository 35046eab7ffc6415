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
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gtk_app.h"
#include "backend/gtk/http_curl.h"
#include "backend/gtk/ibutton_host.h"
#include "backend/gtk/main_window_parts.h"
#include "backend/gtk/sha256_libcrypto.h"
#include "backend/gtk/updater_instance.h"
#include "platform/services.h"

namespace {

// GDK loads and probes the GL driver as it opens the display, to choose
// visuals fit for GL drawing. Nothing here draws with GDK's GL (pictures are
// cairo's; the browser makes its own), and the probe costs every start some
// tens of milliseconds before the login page. A GDK_GL the player gave is
// kept as given, and the browser's processes, started later, never see ours.
void InitGtkWithoutGl(int* argc, char*** argv) {
  const bool given = g_getenv("GDK_GL") != nullptr;
  if (!given) g_setenv("GDK_GL", "disable", TRUE);
  gtk_init(argc, argv);
  if (!given) g_unsetenv("GDK_GL");
}

}  // namespace

int main(int argc, char** argv) {
  InitGtkWithoutGl(&argc, &argv);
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
  brek::gtk::GtkMainPieces pieces(graphics, controls);

  const auto services = brek::plat::ServicesOf(app, browsers, http, files, signatures, controls);
  brek::MainParts hooks;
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
  return brek::RunClient(services, pieces.Parts(services), pieces.Ports(), std::move(hooks), post, [] {
    gtk_main();
    return 0;
  });
}
