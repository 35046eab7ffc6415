/*
 * Keeps hooks in the order they were made and runs a window's hooks newest first, either at once
 * or from an idle task that first checks this object still exists.
 */
#include "backend/gtk/message_hooks.h"

#include <algorithm>

#include "backend/gtk/guard.h"

namespace brek::gtk {

Subscription GtkMessageHooks::HookWindow(WindowHandle window,
                                         std::function<void(const plat::HookedMessage&)> onMessage) {
  if (!window) return {};
  auto hook = std::make_shared<Hook>(Hook{window, std::move(onMessage)});
  m_hooks.push_back(hook);
  return Subscription([this, life = m_life.Watch(), hook] {
    // Marked first, since a Deliver under way may hold this hook in its copy and must skip it.
    hook->live = false;
    if (!life.Alive()) return;
    m_hooks.erase(std::remove(m_hooks.begin(), m_hooks.end(), hook), m_hooks.end());
  });
}

void GtkMessageHooks::Post(WindowHandle window, const plat::HookedMessage& msg) {
  PostIdle(
      [this, life = m_life.Watch(), window, msg] {
        if (life.Alive()) Deliver(window, msg);
      },
      "message hook");
}

void GtkMessageHooks::Deliver(WindowHandle window, const plat::HookedMessage& msg) {
  // A copy: a hook may remove itself or another one.
  std::vector<std::shared_ptr<Hook>> hooks;
  // With A hooked before B, B runs first; if B drops A, A is skipped, and a hook added meanwhile
  // waits for the next message.
  for (auto it = m_hooks.rbegin(); it != m_hooks.rend(); ++it)
    if ((*it)->window == window) hooks.push_back(*it);
  for (const auto& hook : hooks)
    if (hook->live) Guarded("message hook", [&] { hook->onMessage(msg); });
}

}  // namespace brek::gtk
