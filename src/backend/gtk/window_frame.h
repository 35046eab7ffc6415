#pragma once
// The Linux side of the borderless frame: an undecorated window that keeps
// its taskbar entry, the window's events that the frame rules need, its
// pointer shape, and a rubber-band outline made of four thin override-
// redirect windows, which shows without a compositor.
#include <gtk/gtk.h>

#include <array>
#include <memory>

#include "backend/gtk/gobject_ptr.h"
#include "backend/gtk/gtk_screen.h"
#include "backend/gtk/owned_widget.h"
#include "platform/window_frame.h"

namespace brek::gtk {

class GtkWindowFrame final : public plat::WindowFrame {
 public:
  GtkWindowFrame(GtkWidget* window, plat::FrameEvents* events);
  ~GtkWindowFrame() override;
  GtkWindowFrame(const GtkWindowFrame&) = delete;
  GtkWindowFrame& operator=(const GtkWindowFrame&) = delete;

  Rect WindowRect() const override;
  void MoveWindow(const Rect& r) override;
  bool IsMinimized() const override;
  void SetMousePointer(plat::Cursor c) override;
  void ShowOutline(const Rect& r) override;
  void HideOutline() override;

 private:
  static gboolean OnEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
  gboolean Dispatch(GdkEvent* event);
  static void OnScreenChanged(GdkScreen* screen, gpointer self);
  static GdkFilterReturn RootFilter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  static gboolean OnWorkAreaSettled(gpointer self);
  std::array<GdkWindow*, 2> SurfaceWindows() const;
  bool IsOwnSurface(GdkWindow* w) const;
  void ApplyPointer();

  // Referenced, so that the handlers can always be disconnected from it.
  GObjectPtr<GtkWidget> m_window;
  plat::FrameEvents* m_events;
  plat::Cursor m_pointer = plat::Cursor::Arrow;
  std::array<OwnedWidget, 4> m_outline;  // top, right, bottom, left bars
  bool m_outlineShown = false;
  GdkWindow* m_root = nullptr;
  SourceId m_workAreaTimer;  // a work-area change waiting to settle
};

class GtkWindowFrameFactory final : public plat::WindowFrameFactory {
 public:
  std::unique_ptr<plat::WindowFrame> SetWindowStyle(WindowHandle window, plat::FrameEvents* events) override;
};

const char* CursorName(plat::Cursor c);

}  // namespace brek::gtk
