#pragma once
// A clock that moves only when a test moves it, for the downloads' bounds.
#include <chrono>

#include "platform/clock.h"

namespace brek::test {

class FakeClock : public plat::Clock {
 public:
  TimePoint now{};
  TimePoint Now() override { return now; }
  void Advance(std::chrono::milliseconds by) { now += by; }
};

}  // namespace brek::test
