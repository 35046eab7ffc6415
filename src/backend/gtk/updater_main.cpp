// The Linux updater: GTK start-up, then the portable updater runs its one
// pass (its downloads keep the window alive) and the process ends.
#include <gtk/gtk.h>

#include <csignal>
#include <string>

#include "backend/common/kill_point_files.h"
#include "backend/common/minisign_verifier.h"
#include "backend/common/std_file_service.h"
#include "backend/gtk/button_host.h"
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gtk_app.h"
#include "backend/gtk/http_curl.h"
#include "backend/gtk/sha256_libcrypto.h"
#include "backend/gtk/updater_instance.h"
#include "backend/gtk/window_extras.h"
#include "updater/updater.h"

int main(int argc, char** argv) {
  // With nothing to do, no display is needed either.
  if (argc < 2) return 0;
  gtk_init(&argc, &argv);
  brek::gtk::GtkApp app(argc, argv);
  brek::gtk::CurlHttpClient http;
  brek::plat::StdFileService diskFiles;
#ifdef BREKMOOR_KILL_POINTS
  brek::plat::KillPointFiles files(diskFiles, app, [] { raise(SIGKILL); });
#else
  brek::plat::FileService& files = diskFiles;
#endif
  brek::crypto::MinisignVerifier signatures(brek::gtk::NewLibcryptoSha256, app);
  brek::gtk::CairoGraphics graphics(app);
  brek::gtk::GtkControlFactory controls(graphics);
  brek::gtk::GtkWindowExtras extras(graphics);

  const brek::plat::Services services{app, app, http, files, signatures, brek::plat::SteadyClock()};
  const brek::Skin skin{app, extras, controls, controls, controls.Pictures()};
  brek::gtk::UpdaterInstanceLock lock;
  brek::RunUpdater({services, skin, [&] { return brek::gtk::ClaimUpdaterInstance(lock, app); }});
  return 0;
}
