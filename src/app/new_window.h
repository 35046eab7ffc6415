#pragma once
// Where the new windows that pages of ours ask for go: the tab pages and the
// login page answer the browser's new-window event through the same rule.
#include <string_view>

#include "app/new_window_gate.h"
#include "platform/app.h"

namespace brek {

// No browser window opens in the client (processed is set). A web address
// asked for by the player's click or key goes to the system's browser, a
// few a second at most (the gate); anything else goes nowhere, and a run of
// dropped requests gives one log line, under the name `where`.
void RouteNewWindow(plat::App& app, NewWindowGate& gate, std::string_view where, std::string_view url,
                    bool userGesture, bool& processed);

}  // namespace brek
