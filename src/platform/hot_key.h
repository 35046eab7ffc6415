#pragma once
// Keys: system-wide hot keys, reported to their window's message hooks, and
// window-local keys, reported while the window (or something in it) has the
// keyboard focus.
#include <functional>
#include <memory>

#include "base/subscription.h"
#include "platform/types.h"

namespace brek::plat {

// Virtual key numbers the program uses (the system's numbers).
constexpr int kVkTab = 9;
constexpr int kVkPageUp = 33;
constexpr int kVkPageDown = 34;
constexpr int kVkF5 = 116;
constexpr int kVkF10 = 121;
constexpr int kVk0 = '0';
constexpr int kVkNumpad0 = 96;
constexpr int kVkAdd = 107;       // the number pad's "+"
constexpr int kVkSubtract = 109;  // the number pad's "-"
constexpr int kVkOemPlus = 187;   // the "=" / "+" key
constexpr int kVkOemMinus = 189;  // the "-" key
// Modifier bits, as hot keys take them.
constexpr unsigned kModAlt = 1, kModControl = 2, kModShift = 4;

class HotKeys {
 public:
  virtual ~HotKeys() = default;
  // The key reaches this program from anywhere while registered. False when
  // another program holds it (the key then has no effect here).
  virtual bool RegisterHotKey(WindowHandle window, int id, unsigned modifiers, int virtualKey) = 0;
  virtual bool UnregisterHotKey(WindowHandle window, int id) = 0;
  // Calls onKey when the key goes down while the window or one of its
  // children has the focus, until the returned object is released.
  virtual Subscription WatchKey(WindowHandle window, int virtualKey, std::function<void()> onKey) = 0;
  // The same for the key with modifiers: Control and Alt held as given,
  // Shift not looked at (Ctrl + "+" needs Shift on many keyboards).
  virtual Subscription WatchKeyChord(WindowHandle window, unsigned modifiers, int virtualKey,
                                     std::function<void()> onKey) = 0;
  // Offers onKey every key that goes down while the window or one of its
  // children has the focus, with the modifiers held (kModAlt, kModControl,
  // kModShift bits), before the child with the focus sees it; a key onKey
  // takes (returns true for) goes no further.
  virtual Subscription WatchKeys(WindowHandle window,
                                 std::function<bool(unsigned modifiers, int virtualKey)> onKey) = 0;
  // Calls onWheel with +1 per notch turned away from the player (-1 towards)
  // while Ctrl is held and the pointer is over the window or one of its
  // children; a page under the pointer neither scrolls nor zooms itself.
  virtual Subscription WatchControlWheel(WindowHandle window, std::function<void(int)> onWheel) = 0;
};

}  // namespace brek::plat
