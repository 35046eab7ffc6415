#pragma once
// Keys: system-wide hot keys, reported to their window's message hooks, and
// window-local keys, reported while the window (or something in it) has the
// keyboard focus.
#include <functional>
#include <memory>

#include "platform/types.h"

namespace brek::plat {

// Virtual key numbers the program uses (the system's numbers).
constexpr int kVkF5 = 116;
constexpr int kVkF10 = 121;

class HotKeys {
 public:
  virtual ~HotKeys() = default;
  // The key reaches this program from anywhere while registered. False when
  // another program holds it (the key then has no effect here).
  virtual bool RegisterHotKey(WindowHandle window, int id, unsigned modifiers, int virtualKey) = 0;
  virtual bool UnregisterHotKey(WindowHandle window, int id) = 0;
  // Calls onKey when the key goes down while the window or one of its
  // children has the focus, until the returned object is released.
  virtual std::shared_ptr<void> WatchKey(WindowHandle window, int virtualKey,
                                         std::function<void()> onKey) = 0;
};

}  // namespace brek::plat
