#pragma once
// The main window on Linux: the platform pieces it is built from.
#include <memory>

#include "app/game_window.h"
#include "backend/gtk/button_host.h"
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/hot_keys.h"
#include "backend/gtk/link_topic_dbus.h"
#include "backend/gtk/message_hooks.h"
#include "backend/gtk/notify_area.h"
#include "backend/gtk/tabstrip_host.h"
#include "backend/gtk/window_extras.h"
#include "backend/gtk/window_frame.h"
#include "mainwindow/main_window_slot.h"
#include "mainwindow/web_main_frm.h"
#include "platform/services.h"

namespace brek::gtk {

// The tab strip on a window, hosted by a drawing area.
class GtkTabStripSite final : public TabStripSite {
 public:
  GtkTabStripSite(GtkWidget* parent, plat::Graphics& graphics, const plat::PropertyBag& design);
  uTab& Strip() override { return m_host.Strip(); }
  WindowHandle Handle() const override { return m_host.Handle(); }
  void Move(const Rect& r) override;
  Size SizePixels() const override;

 private:
  GtkTabStripHost m_host;
};

class GtkTabStripFactory final : public TabStripFactory {
 public:
  explicit GtkTabStripFactory(plat::Graphics& graphics) : m_graphics(graphics) {}
  std::unique_ptr<TabStripSite> CreateTabStrip(WindowHandle parent, const plat::PropertyBag& design) override;

 private:
  plat::Graphics& m_graphics;
};

// The Linux pieces the main window is built from; they outlive it.
class GtkMainPieces {
 public:
  GtkMainPieces(const plat::Services& services, plat::BrowserFactory& browsers, plat::Graphics& graphics,
                GtkControlFactory& controls);
  ~GtkMainPieces() = default;
  // The pieces point at one another: they stay where they were made.
  GtkMainPieces(const GtkMainPieces&) = delete;
  GtkMainPieces& operator=(const GtkMainPieces&) = delete;
  GtkMainPieces(GtkMainPieces&&) = delete;
  GtkMainPieces& operator=(GtkMainPieces&&) = delete;
  // The services with these pieces: what the main window is built from.
  MainWindowPorts Ports();
  GtkNotifyArea& NotifyArea() { return m_notifyArea; }
  GtkWindowExtras& Extras() { return m_extras; }

 private:
  plat::Services m_services;
  plat::BrowserFactory& m_browsers;
  GtkControlFactory& m_controls;
  GtkWindowExtras m_extras;
  GtkWindowFrameFactory m_frames;
  GtkTabStripFactory m_tabStrips;
  GtkMessageHooks m_messageHooks;
  GtkHotKeys m_hotKeys{m_messageHooks};
  GtkNotifyArea m_notifyArea{m_messageHooks};
  GtkLinkTopics m_linkTopics;
};

}  // namespace brek::gtk
