#pragma once
// Keys on Linux: a hot key is a passive grab of the key on the X root
// window (with Num Lock and Caps Lock in any state), reported to the
// window's message hooks; a window-local key is a key press on the window.
#include <gtk/gtk.h>

#include <vector>

#include "backend/gtk/message_hooks.h"
#include "base/subscription.h"
#include "platform/hot_key.h"

namespace brek::gtk {

class GtkHotKeys final : public plat::HotKeys {
 public:
  explicit GtkHotKeys(GtkMessageHooks& hooks);
  // Every grab is released.
  ~GtkHotKeys() override;
  GtkHotKeys(const GtkHotKeys&) = delete;
  GtkHotKeys& operator=(const GtkHotKeys&) = delete;

  bool RegisterHotKey(WindowHandle window, int id, unsigned modifiers, int virtualKey) override;
  bool UnregisterHotKey(WindowHandle window, int id) override;
  Subscription WatchKey(WindowHandle window, int virtualKey, std::function<void()> onKey) override;
  Subscription WatchKeyChord(WindowHandle window, unsigned modifiers, int virtualKey,
                             std::function<void()> onKey) override;
  Subscription WatchKeys(WindowHandle window,
                         std::function<bool(unsigned modifiers, int virtualKey)> onKey) override;
  Subscription WatchControlWheel(WindowHandle window, std::function<void(int)> onWheel) override;

 private:
  struct Grab {
    WindowHandle window;
    int id;
    int virtualKey;
    unsigned keycode;
    unsigned xmods;
  };
  static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void Ungrab(const Grab& g);

  GtkMessageHooks& m_hooks;
  std::vector<Grab> m_grabs;
  bool m_filtering = false;
};

// The X key symbol of a virtual key (function keys, letters, digits), or 0.
unsigned long KeySymOfVirtualKey(int virtualKey);

}  // namespace brek::gtk
