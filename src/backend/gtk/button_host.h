#pragma once
// The Linux host of the skinned button: a GtkDrawingArea that shows the
// button's surface and forwards pointer, key and focus events. Also the
// helpers the title frame's host (frame_host.h) shares and the factory that
// places both controls.
#include <gtk/gtk.h>

#include <memory>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/child_container.h"
#include "backend/gtk/gobject_ptr.h"
#include "backend/gtk/input.h"
#include "backend/gtk/owned_widget.h"
#include "base/life_token.h"
#include "controls/bform.h"
#include "controls/ibutton.h"
#include "controls/ibutton_picture.h"
#include "platform/canvas.h"

namespace brek::gtk {

// Paints a control's surface (a cairo buffer) on the widget.
void PaintSurface(cairo_t* cr, const plat::Canvas& surface);
GdkCursor* SystemCursorFor(GtkWidget* widget, SystemCursor cursor);

class GtkButtonSite final : public iButtonSite {
 public:
  GtkButtonSite(GtkWidget* parent, plat::Graphics& graphics);
  ~GtkButtonSite() override;
  // The widget's handlers point at this site: it stays where it was made.
  GtkButtonSite(const GtkButtonSite&) = delete;
  GtkButtonSite& operator=(const GtkButtonSite&) = delete;
  void Attach(iButton* button) { m_button = button; }
  GtkWidget* Widget() const { return m_widget.Get(); }

  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(m_widget.Get()); }
  bool IsMouseOver() const override;
  void SetCursor(SystemCursor cursor) override;
  void EnableHoverTimer(bool enabled) override;
  void SizeChanged(Size pixels) override;
  void PositionChanged(Point pixels) override;
  void EnabledChanged(bool enabled) override;
  void SurfaceChanged() override;
  void PropertyChanged(std::string_view) override {}
  void AccessibleNameChanged(const std::string& name) override;
  plat::Graphics& Graphics() override { return m_graphics; }
  const plat::Screen& Screen() const override;
  void SetMaskPicture(const plat::Surface* picture) override;
  // The window's scale is now `scale`: the button's buffers are made again
  // at it (nothing happens when they already are).
  void ScaleChanged(int scale);

 private:
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean OnPress(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean OnRelease(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer self);
  static gboolean OnFocus(GtkWidget*, GdkEventFocus* e, gpointer self);
  static void OnMap(GtkWidget*, gpointer self);
  static gboolean OnTick(gpointer self);

  OwnedWidget m_widget;
  WindowGraphics m_graphics;
  iButton* m_button = nullptr;
  SourceId m_timer;
  DoubleClickTracker m_clicks;
  LifeToken m_life;
};

// Creates the controls on GTK windows.
class GtkControlFactory final : public iButtonFactory, public BFormFactory {
 public:
  explicit GtkControlFactory(plat::Graphics& graphics) : m_graphics(graphics), m_pictures(graphics) {}
  std::unique_ptr<iButton> CreateiButton(WindowHandle parent) override;
  std::unique_ptr<BForm> CreateBForm(WindowHandle parent) override;
  PictureLoader& Pictures() { return m_pictures; }

 private:
  plat::Graphics& m_graphics;
  GraphicsPictureLoader m_pictures;
};

}  // namespace brek::gtk
