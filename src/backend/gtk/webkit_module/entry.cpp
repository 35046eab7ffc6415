// The browser module's one export (see backend/gtk/browser_module.h).
#include "backend/gtk/browser_module.h"
#include "backend/gtk/browser_webkit.h"

extern "C" __attribute__((visibility("default"))) brek::plat::BrowserFactory* brek_gtk_browser_factory() {
  static brek::gtk::WebKitBrowserFactory factory;
  return &factory;
}
