#include "backend/gtk/browser_module.h"

#include <dlfcn.h>

#include <utility>

#include "platform/app.h"

namespace brek::gtk {

ModuleBrowserFactory::ModuleBrowserFactory(plat::App& app, std::string modulePath)
    : m_app(app), m_path(std::move(modulePath)) {}

// The module stays loaded to the end of the process: GLib types it
// registered cannot be unregistered.
ModuleBrowserFactory::~ModuleBrowserFactory() = default;

plat::BrowserFactory* ModuleBrowserFactory::Loaded() {
  if (m_factory || m_failed) return m_factory;
  m_module = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m_module) {
    using Entry = plat::BrowserFactory* (*)();
    if (auto entry = reinterpret_cast<Entry>(dlsym(m_module, kBrowserModuleEntry))) m_factory = entry();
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
