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
  return ScaleOf(m_host.Hwnd()).ToLogical(Size{r.right - r.left, r.bottom - r.top});
}

WinMainPieces::WinMainPieces(plat::App& app, plat::Graphics& graphics, WinControlFactory& controls)
    : m_controls(controls), m_extras(graphics), m_tabStrips(graphics), m_linkTopics(app) {}

WindowParts WinMainPieces::Parts(const plat::Services& services) {
  return WindowPartsOf(services, m_extras, m_controls.Pictures(), TheScreen(), m_frames, m_tabStrips);
}

MainWindowPieces WinMainPieces::Ports() {
  return {&m_notifyArea, &m_hotKeys, &m_messageHooks, &m_linkTopics};
}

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

WinMainWindow::WinMainWindow(const plat::Services& services, plat::Graphics& graphics,
                             WinControlFactory& controls, MainParts hooks)
    : m_pieces(*services.app, graphics, controls),
      m_slot(services, m_pieces.Parts(services), WithCacheClearing(std::move(hooks)), m_pieces.Ports()) {}

}  // namespace brek::win32
