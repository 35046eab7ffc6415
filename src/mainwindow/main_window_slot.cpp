/*
 * Completes the hooks with default commands in the constructor, then builds the window from them
 * on first request. Until then, key and icon actions find no window and do nothing.
 */
#include "mainwindow/main_window_slot.h"

#include <string>
#include <utility>

#include "app/update_check.h"

namespace brek {

MainWindowSlot::MainWindowSlot(const MainWindowPorts& ports, MainWindowHooks hooks)
    : m_ports(ports), m_hooks(std::move(hooks)) {
  if (!m_hooks.addNotifyIcon) {
    m_hooks.addNotifyIcon = [this](WindowHandle hwnd, const std::string& iconFile, const std::string& tip) {
      if (!m_icon) m_icon = std::make_unique<TrxNotifyIcon>(m_ports.notifyArea);
      m_icon->AddNotifyIcon(hwnd, iconFile, tip);
    };
  }
  // The defaults come as a pair: if the caller fills just one of the two, neither is replaced and
  // no ModMsg is made.
  if (!m_hooks.hookMainWindow && !m_hooks.unhookMainWindow) {
    m_modMsg =
        std::make_unique<ModMsg>(m_ports.hotKeys, m_ports.messageHooks, m_target, m_ports.services.app);
    m_hooks.hookMainWindow = [this](WindowHandle hwnd) { m_modMsg->HookMainWindow(hwnd); };
    m_hooks.unhookMainWindow = [this](WindowHandle hwnd) { m_modMsg->UnhookMainWindow(hwnd); };
  }
  if (!m_hooks.checkForUpdate) {
    m_hooks.checkForUpdate = MenuUpdateCommand(m_ports.services, [this] {
      // Looks the window up when the callback runs, since none exists yet during construction.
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

WebMainFrm& MainWindowSlot::MainWindow() {
  if (!m_window) m_window = std::make_unique<WebMainFrm>(m_ports, m_hooks);
  // Load runs on every call, not just after creation.
  m_window->Load();
  return *m_window;
}

}  // namespace brek
