#pragma once
// What assistive technologies see of the drawn tab strip: its widget's
// accessible is a page-tab list (with a selection) whose children are page
// tabs named by their captions, the selected one with the selected state,
// each with the actions "click" (select it) and "close" (its close glyph).
#include <gtk/gtk.h>

namespace brek {
class uTab;
}

namespace brek::gtk {

// A drawing area whose accessible is the page-tab list.
GtkWidget* NewTabStripArea();
// The strip the area's accessible describes; null while there is none.
void SetAccessibleStrip(GtkWidget* area, uTab* strip);
// Brings the accessible up to the strip and raises the events of what
// changed since the last call: tabs added or removed, the selection, names.
void TabStripChanged(GtkWidget* area);

}  // namespace brek::gtk
