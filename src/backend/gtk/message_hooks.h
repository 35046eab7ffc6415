#pragma once
// Message hooks on Linux: the hot keys and the notification icon report
// their events for a window here, and every hook of that window sees them,
// newest first, from the main loop.
#include <memory>
#include <vector>

#include "base/life_token.h"
#include "base/subscription.h"
#include "platform/window_hook.h"

namespace brek::gtk {

class GtkMessageHooks final : public plat::MessageHooks {
 public:
  GtkMessageHooks() = default;
  ~GtkMessageHooks() override = default;
  GtkMessageHooks(const GtkMessageHooks&) = delete;
  GtkMessageHooks& operator=(const GtkMessageHooks&) = delete;

  Subscription HookWindow(WindowHandle window,
                          std::function<void(const plat::HookedMessage&)> onMessage) override;
  // Queues the message for the window's hooks (after the current event).
  void Post(WindowHandle window, const plat::HookedMessage& msg);
  // Hands it to the hooks at once.
  void Deliver(WindowHandle window, const plat::HookedMessage& msg);

 private:
  struct Hook {
    WindowHandle window;
    std::function<void(const plat::HookedMessage&)> onMessage;
    bool live = true;
  };
  std::vector<std::shared_ptr<Hook>> m_hooks;
  LifeToken m_life;
};

}  // namespace brek::gtk
