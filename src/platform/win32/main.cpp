// The Windows client: the start-up window takes over, then the message loop
// runs until no window is left.
#include "platform/win32/win.h"

#include "app/load_frm.h"
#include "platform/services.h"
#include "platform/win32/win_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  brek::win32::WinApp app(instance);
  brek::plat::Services services;
  services.app = &app;
  services.forms = &app;

  brek::LoadFrm loadFrm(services, {});
  loadFrm.Start();
  if (loadFrm.GetState() != brek::LoadFrm::State::SplashShown) return 0;
  return app.Run();
}
