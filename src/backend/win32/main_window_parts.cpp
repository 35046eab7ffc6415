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

WinMainPieces::WinMainPieces(plat::Graphics& graphics, WinControlFactory& controls)
    : m_controls(controls), m_extras(graphics), m_tabStrips(graphics) {}

WindowParts WinMainPieces::Parts(const plat::Services& services) {
  return WindowPartsOf(services, m_extras, m_controls.Pictures(), TheScreen(), m_frames, m_tabStrips);
}

WinMainWindow::WinMainWindow(const plat::Services& services, plat::Graphics& graphics,
                             WinControlFactory& controls, MainParts hooks)
    : m_pieces(graphics, controls), m_slot(services, m_pieces.Parts(services), std::move(hooks)) {}

}  // namespace brek::win32
