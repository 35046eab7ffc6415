#pragma once
// The Linux host of the tab strip: a GtkDrawingArea that shows the strip's
// composite buffer and forwards pointer events, and the page hosting with
// GTK means. Pages are windows (GtkWindow) whose content moves into an
// overlay in the container while they are hosted, so that the selected page
// can be raised above the others and sized to the container.
//
//   GtkTabStripHost host(graphics);
//   gtk_fixed_put(GTK_FIXED(form), host.Widget(), x, y);  // or any container
//   host.SetWidth(800);
//   host.Strip().ReadProperties(bag);
//   host.Strip().SethContainerWnd(reinterpret_cast<WindowHandle>(container));
//   host.Strip().LockReDraw(false);
#include <gtk/gtk.h>

#include <map>
#include <memory>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gobject_ptr.h"
#include "backend/gtk/input.h"
#include "backend/gtk/owned_widget.h"
#include "platform/canvas.h"
#include "platform/tab_host.h"
#include "tabstrip/utab.h"

namespace brek::gtk {

class GtkTabStripHost final : public TabHost {
 public:
  explicit GtkTabStripHost(plat::Graphics& graphics, bool runMode = true);
  ~GtkTabStripHost() override;
  GtkTabStripHost(const GtkTabStripHost&) = delete;
  GtkTabStripHost& operator=(const GtkTabStripHost&) = delete;

  GtkWidget* Widget() const { return m_widget.Get(); }
  uTab& Strip() { return *m_strip; }
  // The strip's width in pixels (its height follows its style).
  void SetWidth(int width);
  // The window's scale is now `scale`: the strip's buffers are made again at
  // it and the strip drawn anew (nothing happens when they already are).
  void ScaleChanged(int scale);

  // TabHost
  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(m_widget.Get()); }
  WindowHandle ParentForm() const override;
  double ScaleWidth() const override;
  void SetStripHeight(int height) override;
  void Present() override;
  void TrackMouseLeave() override { m_leaveArmed = true; }
  void WatchOwnWindow() override { m_watchingOwn = true; }
  void WatchContainer(WindowHandle container) override;
  bool RunMode() const override { return m_runMode; }
  plat::Graphics& Graphics() override { return m_graphics; }

  // PageWindows
  std::uint32_t SavedStyle(WindowHandle) override { return 0; }
  Size ClientSize(WindowHandle container) override;
  void Adopt(WindowHandle page, WindowHandle container, Size size) override;
  void ShowOnTop(WindowHandle page, Size size) override;
  void MakeTopLevel(WindowHandle page, std::uint32_t savedStyle) override;
  const plat::Screen& Screen() const override;
  Rect WindowRect(WindowHandle window) override;
  void MoveAndShow(WindowHandle window, Point topLeft) override;
  void Invalidate(WindowHandle window) override;
  void Activate(WindowHandle window) override;

  // The overlay that holds the pages of a container (made on first use).
  GtkWidget* OverlayOf(GtkWidget* container);
  // The widget that stands for a page inside the container.
  GtkWidget* ContentOf(WindowHandle page) const;

 private:
  struct Page {
    GtkWidget* window;   // the page's own window, or null for a bare widget
    GtkWidget* content;  // what moves into the overlay
  };
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean OnPress(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean OnRelease(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self);
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer self);
  static void OnAllocate(GtkWidget*, GdkRectangle* a, gpointer self);
  static void OnContainerAllocate(GtkWidget* container, GdkRectangle* a, gpointer widget);
  static void OnPageWindowDestroyed(GtkWidget* window, gpointer widget);
  static GtkTabStripHost* From(gpointer widget);
  static gboolean OnResizeIdle(gpointer self);

  WindowGraphics m_graphics;
  bool m_runMode;
  OwnedWidget m_widget;
  std::unique_ptr<uTab> m_strip;
  int m_width = 0;
  Size m_allocated{-1, -1};
  SourceId m_resizeIdle;
  bool m_leaveArmed = false;
  bool m_watchingOwn = false;
  std::map<WindowHandle, Page> m_pages;
  std::map<GtkWidget*, GtkWidget*> m_overlays;  // container -> overlay
  // The second press of a double click reaches the strip as a double click only.
  DoubleClickTracker m_clicks;
};

}  // namespace brek::gtk
