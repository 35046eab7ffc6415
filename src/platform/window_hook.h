#pragma once
// A hook on a window's message stream: sees each message before the
// window's own handling, which always follows. Hooks of a window can be
// removed in any order without taking one another out of the chain.
#include <functional>
#include <memory>
#include <optional>

#include "base/subscription.h"
#include "platform/types.h"

namespace brek::plat {

// A message of a hooked window in the form the portable code reads.
struct HookedMessage {
  enum class Kind { HotKey, Callback, Other };
  Kind kind = Kind::Other;
  // HotKey: the hot key's identifier. Callback: the message number.
  int id = 0;
  int virtualKey = 0;    // HotKey: the key
  int mouseMessage = 0;  // Callback: the mouse message of a notification icon
  // Where the sender says the event happened (screen pixels), if it says.
  std::optional<Point> at;
};

class MessageHooks {
 public:
  virtual ~MessageHooks() = default;
  // Hooks the window until the returned object is released; null when the
  // window cannot be hooked.
  virtual Subscription HookWindow(WindowHandle window,
                                  std::function<void(const HookedMessage&)> onMessage) = 0;
};

}  // namespace brek::plat
