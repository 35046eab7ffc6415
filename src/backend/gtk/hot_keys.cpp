/*
 * Delivers keys by two routes. System-wide hot keys are X grabs recorded in m_grabs; a single
 * filter on the root window, installed after the first successful grab, looks each key press up in
 * that list and posts a message to the window that registered it. Window-local keys and the
 * Control wheel are signal handlers on a widget, each owned by a watch object that the returned
 * Subscription holds and whose destructor disconnects the handler.
 */
#include "backend/gtk/hot_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "backend/gtk/gobject_ptr.h"
#include "backend/gtk/guard.h"

namespace brek::gtk {

namespace {

// Lock keys must not keep a hot key from working: each grab is made with
// every combination of them.
constexpr unsigned kLockCombos[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Null when GDK does not run on X11, for example on Wayland. RegisterHotKey then fails and Ungrab
// does nothing.
Display* XDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

// Modifiers 3 (Alt and Control) give Mod1Mask | ControlMask; bits above the lowest four are
// dropped.
unsigned XModifiers(unsigned modifiers) {
  // The system's hot-key modifier bits: Alt 1, Control 2, Shift 4, Win 8.
  return ((modifiers & 1) ? Mod1Mask : 0) | ((modifiers & 2) ? ControlMask : 0) |
         ((modifiers & 4) ? ShiftMask : 0) | ((modifiers & 8) ? Mod4Mask : 0);
}

}  // namespace

// Each range is consecutive on both sides, so an offset is enough: 116 is XK_F1 + 4, which is F5.
// Letters map to the lower-case symbols, so 'C' gives XK_c.
unsigned long KeySymOfVirtualKey(int vk) {
  if (vk >= 112 && vk <= 135) return XK_F1 + static_cast<unsigned long>(vk - 112);
  if (vk >= 'A' && vk <= 'Z') return XK_a + static_cast<unsigned long>(vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + static_cast<unsigned long>(vk - '0');
  return 0;
}

GtkHotKeys::GtkHotKeys(GtkMessageHooks& hooks) : m_hooks(hooks) {}

// The filter was installed with a bare pointer to this object, so it has to go before the object
// does.
GtkHotKeys::~GtkHotKeys() {
  for (const Grab& g : m_grabs) Ungrab(g);
  m_grabs.clear();
  if (m_filtering) gdk_window_remove_filter(gdk_get_default_root_window(), Filter, this);
}

// Releases all four lock combinations. The trap swallows X errors, and XSync makes them arrive
// while it is still in place.
void GtkHotKeys::Ungrab(const Grab& g) {
  Display* dpy = XDisplay();
  if (!dpy) return;
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  for (unsigned lock : kLockCombos)
    XUngrabKey(dpy, static_cast<int>(g.keycode), g.xmods | lock, DefaultRootWindow(dpy));
  XSync(dpy, False);
  gdk_x11_display_error_trap_pop_ignored(display);
}

bool GtkHotKeys::RegisterHotKey(WindowHandle window, int id, unsigned modifiers, int vk) {
  Display* dpy = XDisplay();
  const unsigned long sym = KeySymOfVirtualKey(vk);
  if (!dpy || !sym) return false;
  for (const Grab& g : m_grabs)
    if (g.window == window && g.id == id) return false;  // the identifier is in use
  // The grab is made on the physical key that yields the symbol now; 0 means that no key of the
  // current layout does.
  const KeyCode code = XKeysymToKeycode(dpy, sym);
  if (!code) return false;
  const Grab grab{window, id, vk, code, XModifiers(modifiers)};
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  for (unsigned lock : kLockCombos)
    XGrabKey(dpy, code, grab.xmods | lock, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync);
  // Grab errors come back asynchronously. Without this round trip the trap could be popped before
  // BadAccess arrives, and a refused grab would look like a success.
  XSync(dpy, False);
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    // Another program holds the key (BadAccess): drop what was taken.
    Ungrab(grab);
    return false;
  }
  // Installed once and kept until destruction, even when the list of grabs becomes empty again.
  if (!m_filtering) {
    // Held keys repeat as presses only, as system-wide hot keys do.
    XkbSetDetectableAutoRepeat(dpy, True, nullptr);
    gdk_window_add_filter(gdk_get_default_root_window(), Filter, this);
    m_filtering = true;
  }
  m_grabs.push_back(grab);
  return true;
}

bool GtkHotKeys::UnregisterHotKey(WindowHandle window, int id) {
  auto it = std::find_if(m_grabs.begin(), m_grabs.end(),
                         [&](const Grab& g) { return g.window == window && g.id == id; });
  if (it == m_grabs.end()) return false;
  Ungrab(*it);
  m_grabs.erase(it);
  return true;
}

// Sees the root window's raw X events before GDK translates them. The first grab with the same key
// and modifiers wins. The event is removed only after its message was posted, so a throwing Post
// leaves it to GDK.
GdkFilterReturn GtkHotKeys::Filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* keys = static_cast<GtkHotKeys*>(self);
  const XEvent* e = static_cast<const XEvent*>(xevent);
  if (e->type != KeyPress) return GDK_FILTER_CONTINUE;
  // Reduces the state to the bits that XModifiers can produce: Control with Num Lock on arrives as
  // ControlMask | Mod2Mask and must equal a grab stored as ControlMask. Mouse button bits go too.
  const unsigned mods =
      e->xkey.state & ~(LockMask | Mod2Mask) & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
  GdkFilterReturn result = GDK_FILTER_CONTINUE;
  Guarded("hot key", [&] {
    for (const Grab& g : keys->m_grabs) {
      if (g.keycode != e->xkey.keycode || g.xmods != mods) continue;
      plat::HookedMessage msg;
      msg.kind = plat::HookedMessage::Kind::HotKey;
      msg.id = g.id;
      msg.virtualKey = g.virtualKey;
      keys->m_hooks.Post(g.window, msg);
      result = GDK_FILTER_REMOVE;
      break;
    }
  });
  return result;
}

// ---- window-local keys --------------------------------------------------------

namespace {

// The key values a virtual key stands for in a key press: the symbols on
// the key with and without Shift.
std::vector<guint> KeyvalsOfVirtualKey(int vk) {
  switch (vk) {
    case plat::kVkOemPlus:
      return {GDK_KEY_equal, GDK_KEY_plus};
    case plat::kVkOemMinus:
      return {GDK_KEY_minus, GDK_KEY_underscore};
    case plat::kVkAdd:
      return {GDK_KEY_KP_Add};
    case plat::kVkSubtract:
      return {GDK_KEY_KP_Subtract};
    case plat::kVk0:
      return {GDK_KEY_0, GDK_KEY_parenright};
    case plat::kVkNumpad0:
      // The numeric keypad's 0 reports KP_Insert while Num Lock is off.
      return {GDK_KEY_KP_0, GDK_KEY_KP_Insert};
    default:
      break;
  }
  const unsigned long sym = KeySymOfVirtualKey(vk);
  if (!sym) return {};
  return {static_cast<guint>(sym)};
}

struct KeyWatch {
  KeyWatch(GtkWidget* w, std::vector<guint> keys, std::optional<unsigned> mods, std::function<void()> on)
      : window(GTK_WIDGET(g_object_ref(w))), keyvals(std::move(keys)), modifiers(mods), onKey(std::move(on)) {
    // Before the window hands the key to the widget with the focus (a page).
    g_signal_connect(window.Get(), "key-press-event", G_CALLBACK(OnKey), this);
  }
  // The signal handler keeps this object's address, so it must not be copied.
  KeyWatch(const KeyWatch&) = delete;
  KeyWatch& operator=(const KeyWatch&) = delete;
  GObjectPtr<GtkWidget> window;  // held while watched
  std::vector<guint> keyvals;
  std::optional<unsigned> modifiers;  // nothing: no modifier at all
  std::function<void()> onKey;

  // Letters are lowered first, so Caps Lock does not matter. Without modifiers given, Control, Alt
  // and Shift must all be up. With them, Control and Alt must match exactly but Shift is ignored:
  // for Control and kVkOemPlus, a press of Ctrl+Shift+= arrives as plus and still matches, as
  // plain Ctrl+= does.
  bool Matches(const GdkEventKey* e) const {
    const guint key = gdk_keyval_to_lower(e->keyval);
    if (std::find(keyvals.begin(), keyvals.end(), key) == keyvals.end()) return false;
    if (!modifiers) return !(e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK));
    const bool control = (e->state & GDK_CONTROL_MASK) != 0, alt = (e->state & GDK_MOD1_MASK) != 0;
    return control == ((*modifiers & plat::kModControl) != 0) && alt == ((*modifiers & plat::kModAlt) != 0);
  }
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer self) {
    auto* w = static_cast<KeyWatch*>(self);
    if (!w->Matches(e)) return FALSE;
    Guarded("key", [w] { w->onKey(); });
    // A matching key goes no further, even when the callback threw.
    return TRUE;
  }
  // Runs before the members are destroyed, so the widget reference is still held while the handler
  // is disconnected.
  ~KeyWatch() { g_signal_handlers_disconnect_by_data(window.Get(), this); }
};

// The handle is the GtkWidget pointer itself. A null or non-widget handle, or a key without known
// symbols, gives an empty Subscription and no handler.
Subscription Watch(WindowHandle window, int vk, std::optional<unsigned> modifiers,
                   std::function<void()> onKey) {
  GtkWidget* w = reinterpret_cast<GtkWidget*>(window);
  std::vector<guint> keys = KeyvalsOfVirtualKey(vk);
  if (!w || !GTK_IS_WIDGET(w) || keys.empty()) return {};
  return Subscription::Holding(std::make_shared<KeyWatch>(w, std::move(keys), modifiers, std::move(onKey)));
}

// The virtual key of a key press: the key's own symbol without Shift or
// Lock (so Ctrl+Shift+Tab is the Tab key), or 0 for a key the program has
// no number for.
int VirtualKeyOfPress(const GdkEventKey* e) {
  guint keyval = e->keyval;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(e->window));
  guint plain = 0;
  // Translates the hardware key again with no modifiers but in the same layout group: on a US
  // layout Shift+1 arrives as exclam and becomes 1. If that fails, the event's own symbol is used,
  // which is why ISO_Left_Tab is still listed below.
  if (gdk_keymap_translate_keyboard_state(keymap, e->hardware_keycode, static_cast<GdkModifierType>(0),
                                          e->group, &plain, nullptr, nullptr, nullptr))
    keyval = plain;
  keyval = gdk_keyval_to_lower(keyval);
  switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
      return plat::kVkTab;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      return plat::kVkPageUp;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      return plat::kVkPageDown;
    default:
      break;
  }
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + static_cast<int>(keyval - GDK_KEY_0);
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + static_cast<int>(keyval - GDK_KEY_a);
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
    return plat::kVkF5 - 4 + static_cast<int>(keyval - GDK_KEY_F1);
  return 0;
}

struct KeysWatch {
  KeysWatch(GtkWidget* w, std::function<bool(unsigned, int)> on)
      : window(GTK_WIDGET(g_object_ref(w))), onKey(std::move(on)) {
    // Before the window hands the key to the widget with the focus (a page).
    g_signal_connect(window.Get(), "key-press-event", G_CALLBACK(OnKey), this);
  }
  KeysWatch(const KeysWatch&) = delete;
  KeysWatch& operator=(const KeysWatch&) = delete;
  GObjectPtr<GtkWidget> window;  // held while watched
  std::function<bool(unsigned, int)> onKey;

  // Here the callback decides: only when it returns true is the key kept from the focused widget.
  // If it returns false or throws, the press goes on as usual. Keys without a number, such as
  // Shift alone, never reach it.
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer self) {
    auto* w = static_cast<KeysWatch*>(self);
    const int vk = VirtualKeyOfPress(e);
    if (!vk) return FALSE;
    const unsigned modifiers = ((e->state & GDK_MOD1_MASK) ? plat::kModAlt : 0u) |
                               ((e->state & GDK_CONTROL_MASK) ? plat::kModControl : 0u) |
                               ((e->state & GDK_SHIFT_MASK) ? plat::kModShift : 0u);
    bool taken = false;
    Guarded("keys", [&] { taken = w->onKey(modifiers, vk); });
    return taken ? TRUE : FALSE;
  }
  ~KeysWatch() { g_signal_handlers_disconnect_by_data(window.Get(), this); }
};

struct WheelWatch {
  WheelWatch(GtkWidget* w, std::function<void(int)> on)
      : window(GTK_WIDGET(g_object_ref(w))), onWheel(std::move(on)) {
    // GDK delivers scroll events only to windows that ask for them; the smooth mask adds
    // fractional deltas.
    gtk_widget_add_events(window.Get(), GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    g_signal_connect(window.Get(), "scroll-event", G_CALLBACK(OnScroll), this);
  }
  WheelWatch(const WheelWatch&) = delete;
  WheelWatch& operator=(const WheelWatch&) = delete;
  GObjectPtr<GtkWidget> window;  // held while watched
  std::function<void(int)> onWheel;
  double smooth = 0;  // smooth scrolling's part of a notch so far

  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer self) {
    auto* w = static_cast<WheelWatch*>(self);
    // Plain scrolling is left to the page or widget below.
    if (!(e->state & GDK_CONTROL_MASK)) return FALSE;
    int notches = 0;
    if (e->direction == GDK_SCROLL_UP) {
      notches = 1;
    } else if (e->direction == GDK_SCROLL_DOWN) {
      notches = -1;
    } else if (e->direction == GDK_SCROLL_SMOOTH) {
      // Whole notches of a smooth wheel or touch pad (one notch is 1.0).
      w->smooth -= e->delta_y;
      notches = static_cast<int>(w->smooth);
      w->smooth -= notches;
    }
    if (notches) Guarded("wheel", [&] { w->onWheel(notches); });
    // Control scrolling is consumed even when no whole notch came of it, so the content does not
    // scroll meanwhile.
    return TRUE;
  }
  ~WheelWatch() { g_signal_handlers_disconnect_by_data(window.Get(), this); }
};

}  // namespace

// The missing modifiers demand that Shift is up as well, whereas a chord with modifiers 0 would
// accept Shift.
Subscription GtkHotKeys::WatchKey(WindowHandle window, int vk, std::function<void()> onKey) {
  return Watch(window, vk, std::nullopt, std::move(onKey));
}

Subscription GtkHotKeys::WatchKeyChord(WindowHandle window, unsigned modifiers, int vk,
                                       std::function<void()> onKey) {
  return Watch(window, vk, modifiers, std::move(onKey));
}

// The watch and its handler live as long as the Subscription holds them, and they keep a reference
// to the widget for that time.
Subscription GtkHotKeys::WatchKeys(WindowHandle window, std::function<bool(unsigned, int)> onKey) {
  GtkWidget* w = reinterpret_cast<GtkWidget*>(window);
  if (!w || !GTK_IS_WIDGET(w)) return {};
  return Subscription::Holding(std::make_shared<KeysWatch>(w, std::move(onKey)));
}

Subscription GtkHotKeys::WatchControlWheel(WindowHandle window, std::function<void(int)> onWheel) {
  GtkWidget* w = reinterpret_cast<GtkWidget*>(window);
  if (!w || !GTK_IS_WIDGET(w)) return {};
  return Subscription::Holding(std::make_shared<WheelWatch>(w, std::move(onWheel)));
}

}  // namespace brek::gtk
