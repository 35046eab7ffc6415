#pragma once
// Where the new windows that pages of ours ask for go: the tab pages and the
// login page answer the browser's new-window event through the same rule.
#include <string_view>

#include "platform/app.h"

namespace brek {

// No browser window opens in the client (processed is set); a web address
// goes to the system's browser, anything else nowhere.
void RouteNewWindow(plat::App* app, std::string_view url, bool& processed);

}  // namespace brek
