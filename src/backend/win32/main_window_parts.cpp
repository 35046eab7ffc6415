/*
 * Gathers the Windows pieces into the ports the main window is built from, and supplies a
 * cache-clearing command when the caller gave none. WinMainPieces holds the pieces, Ports() joins
 * them with the services, and WinMainWindow builds its slot from the result, so the pieces have to
 * exist before the slot and go after it.
 */
#include "backend/win32/main_window_parts.h"

#include "backend/win32/dpi.h"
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
  // GetWindowRect measures in device pixels while the layout counts in logical ones: at 150
  // percent a strip 300 pixels wide is reported as 200.
  return ScaleOf(m_host.Hwnd()).ToLogical(Size{r.right - r.left, r.bottom - r.top});
}

WinMainPieces::WinMainPieces(const plat::Services& services, plat::BrowserFactory& browsers,
                             plat::Graphics& graphics, WinControlFactory& controls)
    : m_services(services),
      m_browsers(browsers),
      m_controls(controls),
      m_extras(graphics),
      m_tabStrips(graphics),
      m_linkTopics(services.app) {}

MainWindowPorts WinMainPieces::Ports() {
  return {m_services,     {m_services.forms, m_extras, m_controls, m_controls, m_controls.Pictures()},
          m_browsers,     TheScreen(),
          m_frames,       m_tabStrips,
          m_notifyArea,   m_hotKeys,
          m_messageHooks, m_linkTopics};
}

MainWindowHooks WithCacheClearing(MainWindowHooks hooks) {
  // A command the caller brought is kept; only an empty one is filled.
  if (!hooks.clearCache) {
    // The lambda captures nothing, so the hooks can be kept for any length of time.
    hooks.clearCache = [] {
      WinUrlCache cache;
      std::string pattern = "*.*";
      std::int32_t kept = kKeepCookiesAndHistory;
      ClearUrlCache(cache, pattern, kept);
    };
  }
  return hooks;
}

WinMainWindow::WinMainWindow(const plat::Services& services, plat::BrowserFactory& browsers,
                             plat::Graphics& graphics, WinControlFactory& controls, MainWindowHooks hooks)
    : m_pieces(services, browsers, graphics, controls),
      m_slot(m_pieces.Ports(), WithCacheClearing(std::move(hooks))) {}

}  // namespace brek::win32
