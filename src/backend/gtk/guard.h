#pragma once
// The one barrier between GLib, GTK or WebKit and our code. Every signal
// handler, idle, timeout and event filter of the backend runs its body
// through Guarded: an exception ends as one line in the client's log and the
// event ends as if no handler of ours had run. Nothing unwinds through the
// toolkit's C frames.
#include <glib.h>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace brek::gtk {

// Writes "<where>: <what>" as one line of the client's log; never throws.
void ReportEscaped(const char* where, const char* what) noexcept;

template <typename F>
void Guarded(const char* where, F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (const std::exception& e) {
    ReportEscaped(where, e.what());
  } catch (...) {
    ReportEscaped(where, "unknown error");
  }
}

// For handlers that answer the toolkit: `unhandled` is the answer given when
// the body fails, the one the handler gives when it has nothing to do.
template <typename F, typename R = std::invoke_result_t<F>>
R Guarded(const char* where, std::type_identity_t<R> unhandled, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (const std::exception& e) {
    ReportEscaped(where, e.what());
  } catch (...) {
    ReportEscaped(where, "unknown error");
  }
  return unhandled;
}

// Runs task once from the main loop, through the barrier. The task is freed
// when it has run, and also when its source is removed before it ran.
guint PostIdle(std::function<void()> task, const char* where = "Post");

}  // namespace brek::gtk
