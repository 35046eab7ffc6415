/*
 * Wraps one GtkWindow behind the portable form interface, with static functions as the C callbacks
 * GTK needs; each gets its form back through the self pointer.
 */
#pragma once
#include <gtk/gtk.h>

#include "platform/form.h"
#include "platform/gtk/gobject_ptr.h"

namespace brek::gtk {

// A top-level GtkWindow for a portable form.
class GtkForm final : public plat::Form {
 public:
  GtkForm(const plat::FormOptions& options, plat::FormEvents* events);
  ~GtkForm() override;

  // The handle is the widget pointer itself, not an X window id, so it casts back to GtkWidget*.
  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(m_window); }
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void SetCaption(std::string_view text) override;
  Rect Bounds() const override;
  void Move(Point topLeft) override;
  void CenterOnScreen() override;
  void ShowLayeredPng(int pngId) override;
  void ReleaseLayeredPng() override;

  GtkWindow* Window() const { return GTK_WINDOW(m_window); }

 private:
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  // For a delete event, GTK destroys the window on FALSE and keeps it on TRUE.
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void OnRealizeOrComposite(GtkWidget* widget, gpointer self);
  void ApplyShapes();

  GtkWidget* m_window = nullptr;
  plat::FormEvents* m_events;
  // The layered picture: the window shows exactly this surface.
  CairoSurfacePtr m_picture;
  CairoRegionPtr m_opaque;  // pixels with any coverage
};

}  // namespace brek::gtk
