#pragma once
// The barrier of the Linux backend's entries from GLib (signals, D-Bus
// methods, event filters, idles): an exception ends there in one log line.
#include <glib.h>

#include <exception>
#include <functional>

namespace brek::gtk {

template <typename F>
void GuardedCall(const char* where, F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    g_printerr("%s: %s\n", where, e.what());
  } catch (...) {
    g_printerr("%s: unknown error\n", where);
  }
}

// Runs the task from the main loop once, freeing it even if it never runs.
void PostGuarded(const char* where, std::function<void()> task);

}  // namespace brek::gtk
