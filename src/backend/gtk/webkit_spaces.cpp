#include "backend/gtk/webkit_spaces.h"

#include <algorithm>
#include <utility>

namespace brek::gtk {
namespace {

// The spaces of their own that exist now (all on the user-interface thread).
std::vector<WebKitSpace*>& Spaces() {
  static std::vector<WebKitSpace*> spaces;
  return spaces;
}

// The views of every context, in the order they were made.
std::vector<WebKitWebView*>& Views() {
  static std::vector<WebKitWebView*> views;
  return views;
}

// WebKit's web and network processes check their memory on a timer (by
// default every 30 s); a game, whose window may stay hidden for hours,
// needs that only now and then.
constexpr double kMemoryCheckSeconds = 60;

struct MemorySettings {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  MemorySettings() { webkit_memory_pressure_settings_set_poll_interval(settings, kMemoryCheckSeconds); }
  ~MemorySettings() { webkit_memory_pressure_settings_free(settings); }
  MemorySettings(const MemorySettings&) = delete;
  MemorySettings& operator=(const MemorySettings&) = delete;
};

// A context whose web processes check memory that seldom, and the network
// process's settings before the first store is made.
GObjectPtr<WebKitWebContext> NewContext(GObjectPtr<WebKitWebsiteDataManager> manager) {
  const MemorySettings memory;
  static const bool networkSet = [&] {
    webkit_website_data_manager_set_memory_pressure_settings(memory.settings);
    return true;
  }();
  (void)networkSet;
  if (!manager) manager.Reset(webkit_website_data_manager_new(nullptr));
  return GObjectPtr<WebKitWebContext>(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.Get(),
                                      "memory-pressure-settings", memory.settings, nullptr)));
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
  if (!store.context && store.folder.empty())
    store.context = NewContext(GObjectPtr<WebKitWebsiteDataManager>());
  if (!store.context) {
    const GCharPtr cache(g_build_filename(g_get_user_cache_dir(), "brekmoor", nullptr));
    GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", store.folder.c_str(), "base-cache-directory", cache.Get(), nullptr));
    const GCharPtr cookies(g_build_filename(store.folder.c_str(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.Get()), cookies.Get(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    store.context = NewContext(std::move(manager));
  }
  return store.context.Get();
}

WebKitSpace::WebKitSpace()
    : m_context(
          NewContext(GObjectPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new_ephemeral()))) {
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

WebKitWebView* WebKitSpace::RelatedView(WebKitWebContext* context) {
  for (WebKitWebView* view : Views())
    if (webkit_web_view_get_context(view) == context) return view;
  return nullptr;
}

void WebKitSpace::ViewMade(WebKitWebView* view) {
  Views().push_back(view);
}

void WebKitSpace::ViewClosed(WebKitWebView* view) {
  auto& views = Views();
  views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

}  // namespace brek::gtk
