#pragma once
// The one rule for addresses that leave the client.
#include <string_view>

namespace brek {

// Whether an address may be handed to the system's browser: only http and
// https addresses. A page could otherwise make the shell open a local file,
// run a program or reach a network share.
bool IsWebAddress(std::string_view url);

}  // namespace brek
