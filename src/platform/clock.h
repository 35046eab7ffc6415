#pragma once
// Monotonic time, for the bounds the downloads keep. A backend gives none
// and the standard steady clock serves; a test gives its own to step time
// by hand.
#include <chrono>

namespace brek::plat {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint Now() = 0;
};

}  // namespace brek::plat
