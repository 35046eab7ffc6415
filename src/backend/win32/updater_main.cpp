// The Windows updater: the portable updater runs its one pass (its
// downloads keep the window alive) and the process ends.
#include "backend/win32/win.h"

#include "backend/common/kill_point_files.h"
#include "backend/common/minisign_verifier.h"
#include "backend/win32/button_host.h"
#include "backend/win32/canvas_gdi.h"
#include "backend/win32/http_wininet.h"
#include "backend/win32/sha256_cng.h"
#include "backend/win32/updater_instance.h"
#include "backend/win32/win_app.h"
#include "backend/win32/win_file_service.h"
#include "backend/win32/window_extras.h"
#include "updater/updater.h"

// Builds the Windows services on the stack and lends them to one updater pass. The app comes first
// because its constructor installs the failure log, and so it is also destroyed last.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  brek::win32::WinApp app(instance);
  brek::win32::WinInetHttpClient http;
  brek::win32::WinFileService diskFiles;
#ifdef BREKMOOR_KILL_POINTS
  // The callback ends the process at once with exit code 9, running no destructors.
  brek::plat::KillPointFiles files(diskFiles, app, [] { TerminateProcess(GetCurrentProcess(), 9); });
#else
  brek::plat::FileService& files = diskFiles;
#endif
  brek::crypto::MinisignVerifier signatures(brek::win32::NewCngSha256, app);
  brek::win32::GdiGraphics graphics(instance);
  brek::win32::WinControlFactory controls(graphics);
  brek::win32::WinWindowExtras extras(graphics);

  const brek::plat::Services services{app, app, http, files, signatures, brek::plat::SteadyClock()};
  const brek::Skin skin{app, extras, controls, controls, controls.Pictures()};
  brek::win32::UpdaterInstanceMutex mutex;
  // The name is claimed only when the updater calls the lambda; the mutex object outlives the
  // pass, so a successful claim holds throughout.
  brek::RunUpdater({services, skin, [&] { return mutex.Claim(); }});
  return 0;
}
