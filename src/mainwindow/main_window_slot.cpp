#include "mainwindow/main_window_slot.h"

#include <utility>

#include "app/update_check.h"

namespace brek {

MainWindowSlot::MainWindowSlot(const plat::Services& services, const WindowParts& parts, MainParts hooks)
    : m_parts(parts), m_hooks(std::move(hooks)) {
  if (!m_hooks.checkForUpdate) {
    m_hooks.checkForUpdate = MenuUpdateCommand(services, [this] {
      if (m_window) m_window->CloseConfirmed();
    });
  }
}

WebMainFrm& MainWindowSlot::Window() {
  if (!m_window) m_window = std::make_unique<WebMainFrm>(m_parts, m_hooks);
  m_window->Load();
  return *m_window;
}

}  // namespace brek
