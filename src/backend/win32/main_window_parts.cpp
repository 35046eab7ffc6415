#include "backend/win32/main_window_parts.h"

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

WinMainWindow::WinMainWindow(const plat::Services& services, plat::Graphics& graphics,
                             WinControlFactory& controls, MainParts hooks)
    : m_extras(graphics),
      m_tabStrips(graphics),
      m_slot(services,
             {&m_extras, &controls, &controls, &controls.Pictures(), &TheScreen(), &m_frames, &m_tabStrips},
             std::move(hooks)) {}

}  // namespace brek::win32
