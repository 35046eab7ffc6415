#pragma once
// Monotonic time, for the bounds the downloads keep. A backend hands over
// the standard steady clock; a test gives its own to step time by hand.
#include <chrono>

namespace brek::plat {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint Now() = 0;
};

// The standard steady clock, one for the process.
inline Clock& SteadyClock() {
  class Steady final : public Clock {
   public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
  };
  static Steady clock;
  return clock;
}

}  // namespace brek::plat
