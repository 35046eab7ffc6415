#pragma once
// The client's start-up, the same on every platform: the start-up window
// with its update check, the login windows it loads, and the main window the
// login hands the game to. A backend hands over its ports and runs its
// message loop when asked.
#include <functional>

#include "mainwindow/main_parts.h"
#include "mainwindow/main_window_slot.h"

namespace brek {

// Runs the client; messageLoop runs once the splash is shown and returns the
// process's exit code. Start-up that ends the process early (no connection,
// an accepted update, "/web") returns 0 without it. hooks are the commands
// other parts of the client fill; an empty showLogin shows the login window.
// post runs a task on a later turn of the loop, once the windows shown so
// far have painted (the login window loads that way, behind the splash).
int RunClient(const MainWindowPorts& ports, MainWindowHooks hooks,
              std::function<void(std::function<void()>)> post, const std::function<int()>& messageLoop);

}  // namespace brek
