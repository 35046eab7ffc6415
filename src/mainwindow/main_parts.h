#pragma once
// What the main window, its tab pages and the exit dialog are built from:
// the platform's services and control factories, every one always there,
// and the places the other parts of the client fill.
#include <functional>
#include <memory>
#include <string>

#include "controls/bform.h"
#include "controls/ibutton.h"
#include "controls/ibutton_picture.h"
#include "controls/property_bag.h"
#include "platform/app.h"
#include "platform/browser.h"
#include "platform/file_service.h"
#include "platform/form.h"
#include "platform/hot_key.h"
#include "platform/link_topic.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/tab_strip_site.h"
#include "platform/window_extras.h"
#include "platform/window_frame.h"
#include "tabstrip/utab.h"

namespace brek {

// The platform parts the skinned windows are made of; they outlive them.
struct WindowParts {
  plat::App& app;
  plat::FormFactory& forms;
  plat::WindowExtras& extras;
  plat::BrowserFactory& browsers;
  BFormFactory& titleFrames;
  iButtonFactory& buttons;
  PictureLoader& pictures;
  plat::Screen& screen;
  plat::WindowFrameFactory& windowFrames;
  TabStripFactory& tabStrips;
};

// The window parts of a backend: its services (application, forms,
// browsers, control factories, all filled) and what only windows need.
WindowParts WindowPartsOf(const plat::Services& services, plat::WindowExtras& extras, PictureLoader& pictures,
                          plat::Screen& screen, plat::WindowFrameFactory& windowFrames,
                          TabStripFactory& tabStrips);

// The places other parts of the client fill; each may be empty.
struct MainParts {
  plat::HotKeys* hotKeys = nullptr;        // F5 while the window has the focus
  plat::LinkTopics* linkTopics = nullptr;  // the window's link topic
  plat::FileService* files = nullptr;      // the settings file's writes
  std::string settingsFile;                // the zoom levels' file; "" keeps them for this run

  std::function<void()> checkForUpdate;              // the update command
  std::function<void()> showLogin;                   // the other-account button
  std::function<void()> clearCache;                  // the cache command, before its notice
  std::function<void(WindowHandle)> hookMainWindow;  // hot key and tray messages
  std::function<void(WindowHandle)> unhookMainWindow;
  // iconFile: the icon file whose small picture the icon shows.
  std::function<void(WindowHandle, const std::string& iconFile, const std::string& tip)> addNotifyIcon;
};

}  // namespace brek
