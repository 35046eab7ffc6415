/*
 * Grabs system-wide hot keys on the X root window and, separately, watches single keys inside one
 * window through a GTK signal. RegisterHotKey records each grab in m_grabs; Filter, installed on
 * the root window at the first success, looks up incoming key presses in that list and posts a
 * HotKey message for the window that registered. WatchKey uses no grab: its key is watched for as
 * long as the returned pointer is held.
 */
#include "backend/gtk/x11_hot_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>

#include "backend/gtk/guard.h"

namespace brek::gtk {

namespace {

// Lock keys must not keep a hot key from working: each grab is made with
// every combination of them.
constexpr unsigned kLockCombos[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Null without a default display or when GDK runs on something other than X11 (Wayland, for one),
// so callers test it before any Xlib call.
Display* XDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

unsigned XModifiers(unsigned modifiers) {
  // The system's hot-key modifier bits: Alt 1, Control 2, Shift 4, Win 8.
  return ((modifiers & 1) ? Mod1Mask : 0) | ((modifiers & 2) ? ControlMask : 0) |
         ((modifiers & 4) ? ShiftMask : 0) | ((modifiers & 8) ? Mod4Mask : 0);
}

}  // namespace

// Keysyms within each range are consecutive, so an offset is enough: 116 gives XK_F1 + 4, which is
// XK_F5. Letters give the lower-case keysym, which KeyWatch::OnKey relies on. 0 means the key is
// not supported.
unsigned long KeySymOfVirtualKey(int vk) {
  if (vk >= 112 && vk <= 135) return XK_F1 + static_cast<unsigned long>(vk - 112);
  if (vk >= 'A' && vk <= 'Z') return XK_a + static_cast<unsigned long>(vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + static_cast<unsigned long>(vk - '0');
  return 0;
}

GtkHotKeys::GtkHotKeys(GtkMessageHooks& hooks) : m_hooks(hooks) {}

GtkHotKeys::~GtkHotKeys() {
  for (const Grab& g : m_grabs) Ungrab(g);
  m_grabs.clear();
  // The filter was given a bare pointer to this object, so it must be gone before the object is.
  if (m_filtering) gdk_window_remove_filter(gdk_get_default_root_window(), Filter, this);
}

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
  // 0 when no key of the current keyboard mapping yields the symbol.
  const KeyCode code = XKeysymToKeycode(dpy, sym);
  if (!code) return false;
  const Grab grab{window, id, vk, code, XModifiers(modifiers)};
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  for (unsigned lock : kLockCombos)
    XGrabKey(dpy, code, grab.xmods | lock, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync);
  // X reports a refused grab asynchronously; XSync brings the error in while the trap is still
  // set, so the pop below sees it.
  XSync(dpy, False);
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    // Another program holds the key (BadAccess): drop what was taken.
    Ungrab(grab);
    return false;
  }
  // Installed once and kept even after the last key is unregistered; the destructor removes it.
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

GdkFilterReturn GtkHotKeys::Filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* keys = static_cast<GtkHotKeys*>(self);
  const XEvent* e = static_cast<const XEvent*>(xevent);
  if (e->type != KeyPress) return GDK_FILTER_CONTINUE;
  // Lock and mouse-button bits are dropped because g.xmods holds none of them: Control+F5 with Num
  // Lock on still compares as plain ControlMask.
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
      // Set only once Post has returned: if it throws, the event goes on to GDK's normal handling.
      result = GDK_FILTER_REMOVE;
      break;
    }
  });
  return result;
}

// ---- window-local keys --------------------------------------------------------

namespace {

struct KeyWatch {
  // The reference keeps the widget valid until the destructor has disconnected the handler, even
  // if the window is destroyed earlier.
  KeyWatch(GtkWidget* w, guint key, std::function<void()> on)
      : window(GTK_WIDGET(g_object_ref(w))), keyval(key), onKey(std::move(on)) {
    // Before the window hands the key to the widget with the focus (a page).
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), this);
  }
  // The signal connection holds this object's address, so a copy would not be connected and would
  // release the widget twice.
  KeyWatch(const KeyWatch&) = delete;
  KeyWatch& operator=(const KeyWatch&) = delete;
  GtkWidget* window;
  guint keyval;
  std::function<void()> onKey;
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer self) {
    auto* w = static_cast<KeyWatch*>(self);
    // With Caps Lock on the event carries XK_A; lowered, it matches the stored XK_a.
    if (gdk_keyval_to_lower(e->keyval) != w->keyval) return FALSE;
    if (e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK)) return FALSE;
    Guarded("key", [w] { w->onKey(); });
    return TRUE;
  }
  ~KeyWatch() {
    g_signal_handlers_disconnect_by_data(window, this);
    g_object_unref(window);
  }
};

}  // namespace

std::shared_ptr<void> GtkHotKeys::WatchKey(WindowHandle window, int vk, std::function<void()> onKey) {
  GtkWidget* w = reinterpret_cast<GtkWidget*>(window);
  const unsigned long sym = KeySymOfVirtualKey(vk);
  if (!w || !GTK_IS_WIDGET(w) || !sym) return nullptr;
  return std::make_shared<KeyWatch>(w, static_cast<guint>(sym), std::move(onKey));
}

}  // namespace brek::gtk
