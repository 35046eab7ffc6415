#include "backend/gtk/webkit_spaces.h"

#include <algorithm>

namespace brek::gtk {
namespace {

// The spaces of their own that exist now (all on the user-interface thread).
std::vector<WebKitSpace*>& Spaces() {
  static std::vector<WebKitSpace*> spaces;
  return spaces;
}

struct DefaultStore {
  std::string folder;
  GObjectPtr<WebKitWebContext> context;
};

DefaultStore& Default() {
  static DefaultStore store;
  return store;
}

}  // namespace

void WebKitSpace::KeepDefaultIn(const std::string& folder) {
  DefaultStore& store = Default();
  if (store.context) {
    g_printerr("browser: the default store is in use already; %s not taken\n", folder.c_str());
    return;
  }
  store.folder = folder;
}

WebKitWebContext* WebKitSpace::DefaultContext() {
  DefaultStore& store = Default();
  if (store.folder.empty()) return webkit_web_context_get_default();
  if (!store.context) {
    const GCharPtr cache(g_build_filename(g_get_user_cache_dir(), "brekmoor", nullptr));
    GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", store.folder.c_str(), "base-cache-directory", cache.Get(), nullptr));
    const GCharPtr cookies(g_build_filename(store.folder.c_str(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.Get()), cookies.Get(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    store.context.Reset(webkit_web_context_new_with_website_data_manager(manager.Get()));
  }
  return store.context.Get();
}

WebKitSpace::WebKitSpace() : m_context(webkit_web_context_new_ephemeral()) {
  Spaces().push_back(this);
}

WebKitSpace::~WebKitSpace() {
  auto& spaces = Spaces();
  spaces.erase(std::remove(spaces.begin(), spaces.end(), this), spaces.end());
}

std::vector<WebKitWebContext*> WebKitSpace::LiveContexts() {
  std::vector<WebKitWebContext*> contexts{DefaultContext()};
  for (const WebKitSpace* space : Spaces()) contexts.push_back(space->Context());
  return contexts;
}

WebKitWebContext* WebKitSpace::ContextOf(const plat::BrowserSpace* space) {
  const auto* own = dynamic_cast<const WebKitSpace*>(space);
  return own && own->Context() ? own->Context() : DefaultContext();
}

}  // namespace brek::gtk
