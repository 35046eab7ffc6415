#pragma once
// The main window on Windows: the platform pieces it is built from and the
// window itself, loaded on first use (the login's "app://loadgame" reaches
// it through GameWindow()).
#include "backend/win32/win.h"

#include <memory>

#include "app/game_window.h"
#include "backend/win32/button_host.h"
#include "backend/win32/hot_keys.h"
#include "backend/win32/link_topic_dde.h"
#include "backend/win32/message_hooks.h"
#include "backend/win32/notify_area.h"
#include "backend/win32/tabstrip_host.h"
#include "backend/win32/window_extras.h"
#include "backend/win32/window_frame.h"
#include "mainwindow/main_window_slot.h"
#include "mainwindow/web_main_frm.h"
#include "platform/services.h"

namespace brek::win32 {

class WinTabStripSite final : public TabStripSite {
 public:
  WinTabStripSite(HWND parent, plat::Graphics& graphics, const plat::PropertyBag& design);
  uTab& Strip() override { return m_host.Strip(); }
  WindowHandle Handle() const override { return m_host.Handle(); }
  void Move(const Rect& r) override { m_host.SetBounds(r.left, r.top, r.Width()); }
  Size SizePixels() const override;

 private:
  WinTabStripHost m_host;
};

class WinTabStripFactory final : public TabStripFactory {
 public:
  explicit WinTabStripFactory(plat::Graphics& graphics) : m_graphics(graphics) {}
  std::unique_ptr<TabStripSite> CreateTabStrip(WindowHandle parent,
                                               const plat::PropertyBag& design) override {
    return std::make_unique<WinTabStripSite>(reinterpret_cast<HWND>(parent), m_graphics, design);
  }

 private:
  plat::Graphics& m_graphics;
};

// The Windows pieces the main window is built from; they outlive it.
class WinMainPieces {
 public:
  WinMainPieces(const plat::Services& services, plat::BrowserFactory& browsers, plat::Graphics& graphics,
                WinControlFactory& controls);
  ~WinMainPieces() = default;
  // The pieces point at one another: they stay where they were made.
  WinMainPieces(const WinMainPieces&) = delete;
  WinMainPieces& operator=(const WinMainPieces&) = delete;
  WinMainPieces(WinMainPieces&&) = delete;
  WinMainPieces& operator=(WinMainPieces&&) = delete;
  // The services with these pieces: what the main window is built from.
  MainWindowPorts Ports();
  WinWindowExtras& Extras() { return m_extras; }

 private:
  plat::Services m_services;
  plat::BrowserFactory& m_browsers;
  WinControlFactory& m_controls;
  WinWindowExtras m_extras;
  WinWindowFrameFactory m_frames;
  WinTabStripFactory m_tabStrips;
  WinNotifyArea m_notifyArea;
  WinHotKeys m_hotKeys;
  WinMessageHooks m_messageHooks;
  WinLinkTopics m_linkTopics;
};

// The cache command over WinINet's URL cache, unless one is given.
MainWindowHooks WithCacheClearing(MainWindowHooks hooks);

// The pieces with the main window built from them, loaded on first use.
class WinMainWindow {
 public:
  // hooks: the commands other parts fill (update, login, cache, tray, hot key).
  WinMainWindow(const plat::Services& services, plat::BrowserFactory& browsers, plat::Graphics& graphics,
                WinControlFactory& controls, MainWindowHooks hooks = {});
  WebMainFrm& MainWindow() { return m_slot.MainWindow(); }
  IGameWindow& GameWindow() { return m_slot.GameWindow(); }
  WinWindowExtras& Extras() { return m_pieces.Extras(); }

 private:
  WinMainPieces m_pieces;
  MainWindowSlot m_slot;  // after the pieces it points to
};

}  // namespace brek::win32
