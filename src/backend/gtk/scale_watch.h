#pragma once
// A window part follows its window's scale: its handler runs with the
// widget's scale when the widget is realized (it then lies on its monitor)
// and whenever GTK's scale factor of it changes (the window moved to a
// monitor of another scale, or the monitor's scale changed). The handler
// takes the scale as given and does nothing when it is the one it has.
#include <gtk/gtk.h>

#include "backend/gtk/device_scale.h"
#include "backend/gtk/guard.h"
#include "backend/gtk/owned_widget.h"

namespace brek::gtk {

// Connects part->ScaleChanged(int) to the widget's realize and
// notify::scale-factor, disconnected with the widget's other handlers.
template <typename Part>
void WatchScale(OwnedWidget& widget, Part* part) {
  auto realized = +[](GtkWidget* w, gpointer self) {
    Guarded("Window.ScaleChanged", [&] { static_cast<Part*>(self)->ScaleChanged(WidgetScale(w)); });
  };
  auto notified = +[](GObject* w, GParamSpec*, gpointer self) {
    Guarded("Window.ScaleChanged",
            [&] { static_cast<Part*>(self)->ScaleChanged(WidgetScale(GTK_WIDGET(w))); });
  };
  widget.Connect("realize", G_CALLBACK(realized), part);
  widget.Connect("notify::scale-factor", G_CALLBACK(notified), part);
}

}  // namespace brek::gtk
