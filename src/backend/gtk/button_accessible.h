#pragma once
// What assistive technologies see of a skinned button: its widget's
// accessible is a push button with a name and the action "press".
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace brek::gtk {

// A drawing area whose accessible is a push button.
GtkWidget* NewButtonArea();
// What the "press" action does (from the main loop, after the request is
// answered), for as long as the area lives or until set again.
void SetButtonPress(GtkWidget* area, std::function<void()> onPress);
// The name assistive technologies read (name-changed is raised).
void SetButtonName(GtkWidget* area, const std::string& name);

}  // namespace brek::gtk
