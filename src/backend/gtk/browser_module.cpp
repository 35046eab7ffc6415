#include "backend/gtk/browser_module.h"

#include <dlfcn.h>

#include <utility>

#include "backend/gtk/user_data_folder.h"
#include "platform/app.h"

namespace brek::gtk {
namespace {

// The module's libraries look their symbols up among themselves first, so
// the browser's many references resolve in its own libraries (WebKit,
// JavaScriptCore, their dependencies) instead of first walking every library
// the program had loaded: that halves the module's load. What the module
// takes from the program is still found there, as nothing else defines it.
// A sanitizer's runtime, which must see every allocation, refuses such a
// load, so its builds look up in the usual order.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kOwnLibrariesFirst = 0;
#else
constexpr int kOwnLibrariesFirst = RTLD_DEEPBIND;
#endif

}  // namespace

ModuleBrowserFactory::ModuleBrowserFactory(plat::App& app, std::string modulePath)
    : m_app(app), m_path(std::move(modulePath)) {}

// The module stays loaded to the end of the process: GLib types it
// registered cannot be unregistered.
ModuleBrowserFactory::~ModuleBrowserFactory() = default;

plat::BrowserFactory* ModuleBrowserFactory::Loaded() {
  if (m_factory || m_failed) return m_factory;
  m_module = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL | kOwnLibrariesFirst);
  if (m_module) {
    using Entry = plat::BrowserFactory* (*)();
    if (auto entry = reinterpret_cast<Entry>(dlsym(m_module, kBrowserModuleEntry))) m_factory = entry();
  }
  if (m_factory) {
    using Keep = void (*)(const char*);
    auto keep = reinterpret_cast<Keep>(dlsym(m_module, kKeepDataEntry));
    const std::string folder = PrivateDataFolder(m_app);
    if (keep && !folder.empty())
      keep(folder.c_str());
    else
      m_app.LogEvent("Browser: logins are kept for this run only");
  }
  if (!m_factory) {
    const char* why = dlerror();
    m_app.LogEvent("Browser: cannot load " + m_path + ": " + (why ? why : "no browser factory"));
    m_failed = true;
  }
  return m_factory;
}

std::unique_ptr<plat::Browser> ModuleBrowserFactory::CreateBrowser(WindowHandle holder,
                                                                   plat::BrowserEvents* events) {
  plat::BrowserFactory* factory = Loaded();
  return factory ? factory->CreateBrowser(holder, events) : nullptr;
}

std::shared_ptr<plat::BrowserSpace> ModuleBrowserFactory::NewSpace() {
  plat::BrowserFactory* factory = Loaded();
  return factory ? factory->NewSpace() : nullptr;
}

std::unique_ptr<plat::Browser> ModuleBrowserFactory::CreateBrowserIn(
    const std::shared_ptr<plat::BrowserSpace>& space, WindowHandle holder, plat::BrowserEvents* events) {
  plat::BrowserFactory* factory = Loaded();
  return factory ? factory->CreateBrowserIn(space, holder, events) : nullptr;
}

bool ModuleBrowserFactory::ClearWebsiteCache(int timeoutMs) {
  if (!Loaded()) return false;
  using Entry = bool (*)(int);
  auto entry = reinterpret_cast<Entry>(dlsym(m_module, kClearCacheEntry));
  if (!entry) {
    m_app.LogEvent(std::string("Browser: the module has no ") + kClearCacheEntry);
    return false;
  }
  return entry(timeoutMs);
}

}  // namespace brek::gtk
