#pragma once
// The one kind of child window of a form on Linux: a panel of one colour
// that clips what it holds (a layout), or a picture showing a bitmap at its
// top-left corner on that colour (a drawing area, which has a window of its
// own and so lies above the title frame). Presses and moves of the mouse, and
// clicks (the left button pressed and released on it), are reported.
#include <gtk/gtk.h>

#include <memory>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gobject_ptr.h"
#include "backend/gtk/owned_widget.h"
#include "platform/form.h"

namespace brek::gtk {

class GtkForm;

class GtkChild final : public plat::ChildWindow {
 public:
  // picture: the bitmap a picture shows (each paint takes the set of its
  // own scale); empty for a panel.
  GtkChild(GtkForm& form, const Rect& r, Color back, std::unique_ptr<CairoImage> picture, bool panel,
           plat::ChildEvents events);
  ~GtkChild() override;
  GtkChild(const GtkChild&) = delete;
  GtkChild& operator=(const GtkChild&) = delete;

  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(m_widget.Get()); }
  void Move(const Rect& r) override;
  void SetVisible(bool visible) override { gtk_widget_set_visible(m_widget.Get(), visible); }
  bool IsVisible() const override { return gtk_widget_get_visible(m_widget.Get()); }
  Size ClientSize() const override { return {m_bounds.Width(), m_bounds.Height()}; }

  // The form is going first: the child stops telling it of itself.
  void Detach() { m_form = nullptr; }
  // Adds the pixels that a colour key leaves visible, in the form's device
  // pixels at `scale`: a picture's pixels not of the key colour, a panel's
  // whole rectangle (whatever it holds).
  void AddVisible(cairo_region_t* region, Color key, int scale) const;

 private:
  void Resize(const Rect& r);
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean OnPress(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean OnRelease(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self);

  GtkForm* m_form;
  OwnedWidget m_widget;
  Rect m_bounds;
  Color m_back;
  std::unique_ptr<CairoImage> m_picture;
  bool m_panel;
  plat::ChildEvents m_events;
  bool m_pressed = false;
};

}  // namespace brek::gtk
