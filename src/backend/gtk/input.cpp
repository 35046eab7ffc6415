/*
 * Translates GDK buttons, modifiers and keys into the numbers the controls use, and pairs presses
 * into double clicks. The translations are pure functions of their argument; only
 * DoubleClickTracker keeps state, the last unpaired press. KeyAsciiOf builds on KeyCodeOf, so a
 * change to the codes of Enter, Backspace or Escape shows in both.
 */
#include "backend/gtk/input.h"

#include <cmath>

namespace brek::gtk {

std::int16_t ButtonOf(guint gdkButton) {
  switch (gdkButton) {
    case GDK_BUTTON_PRIMARY:
      return 1;
    case GDK_BUTTON_SECONDARY:
      return 2;
    case GDK_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

std::int16_t ButtonsHeld(guint state) {
  return static_cast<std::int16_t>(((state & GDK_BUTTON1_MASK) ? 1 : 0) |
                                   ((state & GDK_BUTTON3_MASK) ? 2 : 0) |
                                   ((state & GDK_BUTTON2_MASK) ? 4 : 0));
}

std::int16_t ShiftOf(guint state) {
  return static_cast<std::int16_t>(((state & GDK_SHIFT_MASK) ? 1 : 0) | ((state & GDK_CONTROL_MASK) ? 2 : 0) |
                                   ((state & GDK_MOD1_MASK) ? 4 : 0));
}

std::int16_t KeyCodeOf(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return 13;
    case GDK_KEY_space:
      return 32;
    case GDK_KEY_Escape:
      return 27;
    case GDK_KEY_Tab:
      return 9;
    case GDK_KEY_BackSpace:
      return 8;
    default:
      break;
  }
  const guint upper = gdk_keyval_to_upper(keyval);
  // Keys outside ASCII keep 15 bits, so the result is never negative: Left, 0xFF51, becomes
  // 0x7F51.
  return static_cast<std::int16_t>(upper < 128 ? upper : (keyval & 0x7FFF));
}

std::int16_t KeyAsciiOf(guint keyval) {
  const std::int16_t code = KeyCodeOf(keyval);
  if (code == 13 || code == 8 || code == 27) return code;
  const std::uint32_t ch = gdk_keyval_to_unicode(keyval);
  return static_cast<std::int16_t>(ch < 128 ? ch : 0);
}

bool DoubleClickTracker::IsSecondPress(GtkWidget* widget, const GdkEventButton* e) {
  gint time = 0;
  gint distance = 0;
  g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &time, "gtk-double-click-distance",
               &distance, nullptr);
  // Unsigned subtraction keeps the interval right when the 32-bit millisecond clock wraps. Both
  // limits are inclusive.
  const bool second = m_button != 0 && m_button == e->button &&
                      e->time - m_time <= static_cast<guint32>(time) && std::abs(e->x - m_x) <= distance &&
                      std::abs(e->y - m_y) <= distance;
  if (second) {
    // Forgetting the pair makes a quick third press a first one again. A press that fails the test
    // replaces the remembered one.
    m_button = 0;
  } else {
    m_button = e->button;
    m_time = e->time;
    m_x = e->x;
    m_y = e->y;
  }
  return second;
}

}  // namespace brek::gtk
