/*
 * Connects to the session bus once, on the first call, and hands the same result, a null included,
 * to later callers.
 */
#include "backend/gtk/session_bus.h"

#include "backend/gtk/gobject_ptr.h"

namespace brek::gtk {

GDBusConnection* SessionBus() {
  static GDBusConnection* bus = [] {
    GError* raw = nullptr;
    GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    GErrorPtr error(raw);
    if (!c) g_printerr("session bus: %s\n", error ? error.Get()->message : "not available");
    return c;
  }();
  return bus;
}

}  // namespace brek::gtk
