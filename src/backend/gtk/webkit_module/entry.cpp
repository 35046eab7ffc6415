// The browser module's exports (see backend/gtk/browser_module.h).
#include "backend/gtk/browser_module.h"
#include "backend/gtk/browser_webkit.h"
#include "backend/gtk/webkit_spaces.h"
#include "backend/gtk/website_cache.h"

extern "C" __attribute__((visibility("default"))) brek::plat::BrowserFactory* brek_gtk_browser_factory() {
  // Built on the first call and shared by later ones; the caller must not delete it.
  static brek::gtk::WebKitBrowserFactory factory;
  return &factory;
}

extern "C" __attribute__((visibility("default"))) bool brek_gtk_clear_website_cache(int timeoutMs) {
  return brek::gtk::ClearWebsiteCache(timeoutMs);
}

extern "C" __attribute__((visibility("default"))) void brek_gtk_keep_data_in(const char* folder) {
  // A null would break the std::string conversion. The folder counts only before the default
  // context is made.
  if (folder) brek::gtk::WebKitSpace::KeepDefaultIn(folder);
}
