#pragma once
// GDK's input as the controls and the tab strip number it, and the one
// double-click rule of every control host.
#include <gtk/gtk.h>

#include <cstdint>

namespace brek::gtk {

// 1 left, 2 right, 4 middle; 0 for other buttons.
std::int16_t ButtonOf(guint gdkButton);
// The buttons held in a modifier state, numbered as ButtonOf.
std::int16_t ButtonsHeld(guint state);
// 1 Shift, 2 Ctrl, 4 Alt.
std::int16_t ShiftOf(guint state);
// The key code the controls see: Enter 13, Space 32, letters in upper case.
std::int16_t KeyCodeOf(guint keyval);
// The character a key press types (Enter, Backspace and Escape as their
// codes); 0 for none that the controls take.
std::int16_t KeyAsciiOf(guint keyval);

// Tells the press that completes a double click, which the controls get as
// a double click in place of that second press, as on the other platform:
// the next press starts a new pair. Time and distance are the desktop's
// (gtk-double-click-time, gtk-double-click-distance).
class DoubleClickTracker {
 public:
  bool IsSecondPress(GtkWidget* widget, const GdkEventButton* e);

 private:
  guint m_button = 0;  // 0: no first press waiting
  guint32 m_time = 0;
  double m_x = 0, m_y = 0;
};

}  // namespace brek::gtk
