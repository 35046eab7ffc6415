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
  if (!m_parts.hotKeys) m_parts.hotKeys = pieces.hotKeys;
  if (!m_parts.linkTopics) m_parts.linkTopics = pieces.linkTopics;
  if (!m_parts.files) m_parts.files = services.files;
  if (pieces.notifyArea && !m_parts.addNotifyIcon) {
    m_parts.addNotifyIcon = [this, area = pieces.notifyArea](WindowHandle hwnd, const std::string& iconFile,
                                                             const std::string& tip) {
      if (!m_icon) m_icon = std::make_unique<TrxNotifyIcon>(*area);
      m_icon->AddNotifyIcon(hwnd, iconFile, tip);
    };
  }
  if (pieces.hotKeys && pieces.messageHooks && !m_parts.hookMainWindow && !m_parts.unhookMainWindow) {
    m_modMsg = std::make_unique<ModMsg>(*pieces.hotKeys, *pieces.messageHooks, m_target, services.app);
    m_parts.hookMainWindow = [this](WindowHandle hwnd) { m_modMsg->HookMainWindow(hwnd); };
    m_parts.unhookMainWindow = [this](WindowHandle hwnd) { m_modMsg->UnhookMainWindow(hwnd); };
  }
  if (!m_parts.checkForUpdate) {
    m_parts.checkForUpdate = MenuUpdateCommand(services, [this] {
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
  if (!m_window) m_window = std::make_unique<WebMainFrm>(m_parts);
  m_window->Load();
  return *m_window;
}

}  // namespace brek
