#include "mainwindow/main_window_slot.h"

#include "app/update_check.h"

namespace brek {

MainWindowSlot::MainWindowSlot(const plat::Services& services, const MainWindowPieces& pieces,
                               MainParts hooks)
    : m_parts(std::move(hooks)) {
  m_parts.skin = {services.app,       services.forms, pieces.extras,
                  pieces.titleFrames, pieces.buttons, pieces.pictures};
  m_parts.browsers = services.browsers;
  m_parts.screen = pieces.screen;
  m_parts.windowFrames = pieces.windowFrames;
  m_parts.tabStrips = pieces.tabStrips;
  if (!m_parts.checkForUpdate) {
    m_parts.checkForUpdate = MenuUpdateCommand(services, [this] {
      if (m_window) m_window->CloseConfirmed();
    });
  }
}

WebMainFrm& MainWindowSlot::Window() {
  if (!m_window) m_window = std::make_unique<WebMainFrm>(m_parts);
  m_window->Load();
  return *m_window;
}

}  // namespace brek
