// The Windows client: the platform's services, handed to the client's
// start-up; the message loop runs once the splash is shown, until no window
// is left.
#include "backend/win32/win.h"

#include <functional>
#include <utility>

#include "app/browser_features.h"
#include "app/client.h"
#include "backend/common/minisign_verifier.h"
#include "backend/win32/browser_features.h"
#include "backend/win32/browser_ole.h"
#include "backend/win32/button_host.h"
#include "backend/win32/canvas_gdi.h"
#include "backend/win32/http_wininet.h"
#include "backend/win32/main_window_parts.h"
#include "backend/win32/sha256_cng.h"
#include "backend/win32/updater_instance.h"
#include "backend/win32/win_app.h"
#include "backend/win32/win_file_service.h"
#include "platform/services.h"
#ifdef BREKMOOR_TEST_DRIVE
#include "win32/tools/driven_browsers.h"
#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  brek::win32::WinApp app(instance);
  {
    // The control reads its feature settings when the first one is made.
    brek::win32::RegistryFeatureStore features;
    brek::ApplyBrowserFeatures(features, brek::win32::RunningFileName(), app);
  }
  brek::win32::OleBrowserFactory oleBrowsers;
#ifdef BREKMOOR_TEST_DRIVE
  brek::test::DrivenBrowserFactory browsers(oleBrowsers);
#else
  brek::plat::BrowserFactory& browsers = oleBrowsers;
#endif
  brek::win32::WinInetHttpClient http;
  brek::win32::WinFileService files;
  {
    // Before anything opens a file of the install folder.
    brek::win32::UpdaterInstanceMutex mutex;
    brek::FinishUpdateAtClientStart(app, files, [&] { return mutex.Claim(); });
  }
  brek::crypto::MinisignVerifier signatures(brek::win32::NewCngSha256, app);
  brek::win32::GdiGraphics graphics(instance);
  brek::win32::WinControlFactory controls(graphics);
  const brek::plat::Services services{app, app, http, files, signatures, brek::plat::SteadyClock()};
  brek::win32::WinMainPieces pieces(services, browsers, graphics, controls);

  brek::MainWindowHooks hooks = brek::win32::WithCacheClearing({});
  hooks.settingsFile = brek::win32::SettingsFile(app);
  // The splash is a layered window: it is on screen as soon as it is shown.
  const auto post = [&pieces](std::function<void()> task) { pieces.Extras().Post(std::move(task)); };
#ifdef BREKMOOR_TEST_DRIVE
  browsers.SetPost(post);
#endif
  return brek::RunClient(pieces.Ports(), std::move(hooks), post, [&app] { return app.Run(); });
}
