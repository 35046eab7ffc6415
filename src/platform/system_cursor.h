#pragma once
// The system cursors a skinned control sets over itself.

namespace brek {

// The system cursors a skinned control sets (the values of LoadCursorA).
enum class SystemCursor { Arrow = 32512, Hand = 32649 };

}  // namespace brek
