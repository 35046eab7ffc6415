#pragma once
// The keys that move between tabs while the main window (or its page) has
// the keyboard focus: Ctrl+Tab and Ctrl+Page Down the next tab, Ctrl+Shift+Tab
// and Ctrl+Page Up the previous one, both wrapping round; Ctrl+1 to Ctrl+8
// that tab, Ctrl+9 the last one.
#include <cstdint>
#include <optional>

namespace brek {

// The tab a key with its modifiers (plat::kModAlt, kModControl, kModShift
// bits) selects when `count` tabs are open and `selected` is selected (-1:
// none), or nothing when the key is not a tab key. A tab key with no tab
// to go to (no tabs, Ctrl+5 of three) gives nothing too, but is still one:
// IsTabKey tells them apart.
std::optional<std::int32_t> TabSelectedByKey(unsigned modifiers, int virtualKey, std::int32_t selected,
                                             std::int32_t count);
bool IsTabKey(unsigned modifiers, int virtualKey);

}  // namespace brek
