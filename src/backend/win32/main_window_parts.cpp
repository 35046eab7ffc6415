#include "backend/win32/main_window_parts.h"

#include "backend/win32/url_cache_wininet.h"
#include "mainwindow/cache_main.h"

namespace brek::win32 {

WinTabStripSite::WinTabStripSite(HWND parent, plat::Graphics& graphics, const plat::PropertyBag& design)
    : m_host(parent, graphics) {
  m_host.Strip().ReadProperties(design);
}

Size WinTabStripSite::SizePixels() const {
  RECT r{};
  GetWindowRect(m_host.Hwnd(), &r);
  return {r.right - r.left, r.bottom - r.top};
}

namespace {

MainParts WithCacheClearing(MainParts hooks) {
  if (!hooks.clearCache) {
    hooks.clearCache = [] {
      WinUrlCache cache;
      std::string pattern = "*.*";
      std::int32_t kept = kKeepCookiesAndHistory;
      ClearUrlCache(cache, pattern, kept);
    };
  }
  return hooks;
}

}  // namespace

WinMainWindow::WinMainWindow(const plat::Services& services, plat::Graphics& graphics,
                             WinControlFactory& controls, MainParts hooks)
    : m_extras(graphics),
      m_tabStrips(graphics),
      m_linkTopics(*services.app),
      m_slot(services,
             {&m_extras, &controls, &controls, &controls.Pictures(), &m_screen, &m_frames, &m_tabStrips,
              &m_notifyArea, &m_hotKeys, &m_messageHooks, &m_linkTopics},
             WithCacheClearing(std::move(hooks))) {}

}  // namespace brek::win32
