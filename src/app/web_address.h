#pragma once
// What pages of ours may hand to the system: the one rule for addresses
// that leave the client, and for the new windows the pages ask for.
#include <string_view>

#include "platform/app.h"

namespace brek {

// Whether an address may be handed to the system's browser: only http and
// https addresses. A page could otherwise make the shell open a local file,
// run a program or reach a network share.
bool IsWebAddress(std::string_view url);

// A page of ours asks for a new window. No browser window opens in the
// client (processed is set); a web address goes to the system's browser,
// anything else nowhere.
void RouteNewWindow(plat::App* app, std::string_view url, bool& processed);

}  // namespace brek
