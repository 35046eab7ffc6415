/*
 * Connects the portable main window to its Windows implementations. WinMainWindow fills a parts
 * record with pointers to the caller's services and to its own members, so it must outlive the
 * window it builds from them.
 */
#include "platform/win32/main_window_parts.h"

#include "app/update_check.h"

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

WinMainWindow::WinMainWindow(const plat::Services& services, plat::Graphics& graphics, WinControlFactory& controls,
                             MainParts hooks)
    : m_extras(graphics), m_tabStrips(graphics), m_parts(std::move(hooks)) {
  m_parts.skin = {services.app, services.forms, &m_extras, &controls, &controls, &controls.Pictures()};
  m_parts.browsers = services.browsers;
  m_parts.screen = &m_screen;
  m_parts.windowFrames = &m_frames;
  m_parts.tabStrips = &m_tabStrips;
  // A command the caller supplied is kept. The default captures this object and closes the window
  // only if Window() has built one.
  if (!m_parts.checkForUpdate) {
    m_parts.checkForUpdate = MenuUpdateCommand(services, [this] {
      if (m_window) m_window->CloseConfirmed();
    });
  }
}

WebMainFrm& WinMainWindow::Window() {
  if (!m_window) m_window = std::make_unique<WebMainFrm>(m_parts);
  // Runs on every call, also when the window already exists.
  m_window->Load();
  return *m_window;
}

}  // namespace brek::win32
