// The Linux client: GTK start-up, then the start-up window takes over.
#include <gtk/gtk.h>

#include "app/load_frm.h"
#include "platform/gtk/gtk_app.h"
#include "platform/services.h"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  brek::gtk::GtkApp app(argc, argv);
  brek::plat::Services services;
  services.app = &app;
  services.forms = &app;

  brek::LoadFrm loadFrm(services, {});
  loadFrm.Start();
  if (loadFrm.GetState() == brek::LoadFrm::State::SplashShown) gtk_main();
  return 0;
}
