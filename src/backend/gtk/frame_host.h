#pragma once
// The Linux host of the skinned title frame: a GtkDrawingArea that shows
// the frame's surface and forwards the pointer.
#include <gtk/gtk.h>

#include <functional>
#include <string_view>

#include "backend/gtk/button_host.h"
#include "controls/bform.h"
#include "platform/frame_site.h"

namespace brek::gtk {

class GtkFrameSite final : public BFormSite {
 public:
  GtkFrameSite(GtkWidget* parent, plat::Graphics& graphics);
  ~GtkFrameSite() override;
  // The widget's handlers point at this site: it stays where it was made.
  GtkFrameSite(const GtkFrameSite&) = delete;
  GtkFrameSite& operator=(const GtkFrameSite&) = delete;
  void Attach(BForm* frame) { m_frame = frame; }
  GtkWidget* Widget() const { return m_widget.Get(); }

  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(m_widget.Get()); }
  void SetCursor(SystemCursor cursor) override;
  void MoveWindowByDrag(WindowHandle window, std::function<void()> ended) override;
  void SizeChanged(Size pixels) override;
  void PositionChanged(Point pixels) override;
  void SurfaceChanged() override { gtk_widget_queue_draw(m_widget.Get()); }
  void PropertyChanged(std::string_view) override {}
  plat::Graphics& Graphics() override { return m_graphics; }
  void CaptionChanged(const std::string& caption) override;
  // The window's scale is now `scale`: the title bar's buffer is made again
  // at it (nothing happens when it already is).
  void ScaleChanged(int scale);

 private:
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean OnPress(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self);
  static gboolean OnDragPoll(gpointer self);

  OwnedWidget m_widget;
  WindowGraphics m_graphics;
  BForm* m_frame = nullptr;
  DoubleClickTracker m_clicks;
  GdkEventButton m_press{};  // the press a drag starts from
  SourceId m_dragPoll;
  std::function<void()> m_dragEnded;
};

}  // namespace brek::gtk
