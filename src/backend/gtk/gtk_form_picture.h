#pragma once
// A child picture of a GtkForm (see gtk_form_children.cpp).
#include "backend/gtk/gtk_form.h"

namespace brek::gtk {

struct GtkForm::Picture {
  GtkForm* form;
  int id;
  Rect bounds;
  OwnedWidget widget;  // placed in the form's children container
  GObjectPtr<GdkPixbuf> pixbuf;
  bool pressed = false;

  static gboolean Draw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean Press(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean Release(GtkWidget*, GdkEventButton* e, gpointer self);
  // Adds the pixels that the colour key leaves visible.
  void AddVisible(cairo_region_t* region, Color key) const;
};

}  // namespace brek::gtk
