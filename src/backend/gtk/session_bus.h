#pragma once
// The session bus connection the Linux backend shares, made on first use.
#include <gio/gio.h>

namespace brek::gtk {

// The connection, or null when there is no session bus (said once on
// standard error). Owned by the process.
GDBusConnection* SessionBus();

}  // namespace brek::gtk
