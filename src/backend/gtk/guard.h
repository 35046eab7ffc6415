#pragma once
// The one barrier between GLib, GTK or WebKit and our code. Every signal
// handler, idle, timeout and event filter of the backend runs its body
// through Guarded: an exception ends as one line in the client's log and the
// event ends as if no handler of ours had run. Nothing unwinds through the
// toolkit's C frames.
#include <glib.h>

#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/go_on.h"

namespace brek::gtk {

// Runs body; false when it threw (the failure is one line of the log).
template <typename F>
bool Guarded(std::string_view where, F&& body) noexcept {
  return GoOn(where, std::forward<F>(body));
}

// For handlers that answer the toolkit: `unhandled` is the answer given when
// the body fails, the one the handler gives when it has nothing to do.
template <typename F, typename R = std::invoke_result_t<F>>
R Guarded(std::string_view where, std::type_identity_t<R> unhandled, F&& body) noexcept {
  return GoOn(where, unhandled, std::forward<F>(body));
}

// Runs task once from the main loop, through the barrier. The task is freed
// when it has run, and also when its source is removed before it ran.
guint PostIdle(std::function<void()> task, const char* where = "Post");

}  // namespace brek::gtk
