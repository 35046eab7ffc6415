#pragma once
// What the main window, its tab pages and the exit dialog are built from:
// the ports a backend hands over, every one always there, and the few
// commands other parts of the client may fill.
#include <functional>
#include <string>

#include "controls/skin.h"
#include "platform/app.h"
#include "platform/browser.h"
#include "platform/file_service.h"
#include "platform/hot_key.h"
#include "platform/link_topic.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/tab_strip_site.h"
#include "platform/tray.h"
#include "platform/window_frame.h"
#include "platform/window_hook.h"
#include "tabstrip/utab.h"

namespace brek {

// The backend's ports the main window's world is made of; they outlive it.
struct MainWindowPorts {
  plat::Services services;
  Skin skin;
  plat::BrowserFactory& browsers;
  plat::Screen& screen;
  plat::WindowFrameFactory& windowFrames;
  TabStripFactory& tabStrips;
  plat::NotifyArea& notifyArea;      // the window's icon
  plat::HotKeys& hotKeys;            // F10 everywhere; F5, zoom and tab keys in the window
  plat::MessageHooks& messageHooks;  // hot key and icon messages
  plat::LinkTopics& linkTopics;      // the window's link topic
};

// The commands other parts of the client fill; an empty one does what is
// said beside it.
struct MainWindowHooks {
  std::string settingsFile;  // the zoom levels' file; "" keeps them for this run

  std::function<void()> checkForUpdate;  // the update command; empty: the menu's own check
  std::function<void()> showLogin;       // the other-account button; empty: nothing
  std::function<void()> clearCache;      // the cache command, before its notice; empty: the notice
  // The window's hot key and icon messages; both empty: F10 and the icon
  // through the ports' keys and hooks.
  std::function<void(WindowHandle)> hookMainWindow;
  std::function<void(WindowHandle)> unhookMainWindow;
  // iconFile: the icon file whose small picture the icon shows; empty: the
  // ports' notification area.
  std::function<void(WindowHandle, const std::string& iconFile, const std::string& tip)> addNotifyIcon;
};

}  // namespace brek
