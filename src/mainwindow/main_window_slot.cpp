#include "mainwindow/main_window_slot.h"

#include <string>
#include <utility>

#include "app/update_check.h"

namespace brek {

MainWindowSlot::MainWindowSlot(const plat::Services& services, const WindowParts& parts, MainParts hooks,
                               const MainWindowPieces& pieces)
    : m_parts(parts), m_hooks(std::move(hooks)) {
  if (!m_hooks.hotKeys) m_hooks.hotKeys = pieces.hotKeys;
  if (!m_hooks.linkTopics) m_hooks.linkTopics = pieces.linkTopics;
  if (!m_hooks.files) m_hooks.files = services.files;
  if (pieces.notifyArea && !m_hooks.addNotifyIcon) {
    m_hooks.addNotifyIcon = [this, area = pieces.notifyArea](WindowHandle hwnd, const std::string& iconFile,
                                                             const std::string& tip) {
      if (!m_icon) m_icon = std::make_unique<TrxNotifyIcon>(*area);
      m_icon->AddNotifyIcon(hwnd, iconFile, tip);
    };
  }
  if (pieces.hotKeys && pieces.messageHooks && !m_hooks.hookMainWindow && !m_hooks.unhookMainWindow) {
    m_modMsg = std::make_unique<ModMsg>(*pieces.hotKeys, *pieces.messageHooks, m_target, services.app);
    m_hooks.hookMainWindow = [this](WindowHandle hwnd) { m_modMsg->HookMainWindow(hwnd); };
    m_hooks.unhookMainWindow = [this](WindowHandle hwnd) { m_modMsg->UnhookMainWindow(hwnd); };
  }
  if (!m_hooks.checkForUpdate) {
    m_hooks.checkForUpdate = MenuUpdateCommand(services, [this] {
      if (m_window) m_window->CloseConfirmed();
    });
  }
}

void MainWindowSlot::Target::ToggleWindow() {
  if (m_slot.m_window) m_slot.m_window->ToggleVisible();
}

void MainWindowSlot::Target::ShowProgramMenu(std::optional<Point> at) {
  if (m_slot.m_window) m_slot.m_window->ShowProgramMenu(at);
}

WebMainFrm& MainWindowSlot::Window() {
  if (!m_window) m_window = std::make_unique<WebMainFrm>(m_parts, m_hooks);
  m_window->Load();
  return *m_window;
}

}  // namespace brek
