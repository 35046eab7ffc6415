#pragma once
// The embedded browser as a module opened on first use: WebKitGTK and the
// hundred libraries under it are loaded when the login window makes its
// browser, not before the splash. The module (brekmoor-webkit.so, beside the
// program) exports one function that hands out its browser factory.
#include <memory>
#include <string>

#include "platform/browser.h"

namespace brek::plat {
class App;
}

namespace brek::gtk {

// The names of the functions the module exports.
inline constexpr char kBrowserModuleEntry[] = "brek_gtk_browser_factory";
inline constexpr char kClearCacheEntry[] = "brek_gtk_clear_website_cache";
inline constexpr char kKeepDataEntry[] = "brek_gtk_keep_data_in";
// The module's file name, in the program's folder.
inline constexpr char kBrowserModuleFile[] = "brekmoor-webkit.so";

class ModuleBrowserFactory final : public plat::BrowserFactory {
 public:
  // modulePath: the module to open on the first CreateBrowser. The first
  // account's store is kept in the player's data folder
  // (user_data_folder.h), or in memory when that cannot be made.
  ModuleBrowserFactory(plat::App& app, std::string modulePath);
  ~ModuleBrowserFactory() override;
  ModuleBrowserFactory(const ModuleBrowserFactory&) = delete;
  ModuleBrowserFactory& operator=(const ModuleBrowserFactory&) = delete;

  // Nothing (and one log line, once) when the module cannot be opened.
  std::unique_ptr<plat::Browser> CreateBrowser(WindowHandle holder, plat::BrowserEvents* events) override;
  // Nothing (the default space) when the module cannot be opened.
  std::shared_ptr<plat::BrowserSpace> NewSpace() override;
  std::unique_ptr<plat::Browser> CreateBrowserIn(const std::shared_ptr<plat::BrowserSpace>& space,
                                                 WindowHandle holder, plat::BrowserEvents* events) override;
  // Clears the browser's cache (website_cache.h) through the module.
  bool ClearWebsiteCache(int timeoutMs = 10000);

 private:
  plat::BrowserFactory* Loaded();

  plat::App& m_app;
  std::string m_path;
  void* m_module = nullptr;
  plat::BrowserFactory* m_factory = nullptr;
  bool m_failed = false;
};

}  // namespace brek::gtk
