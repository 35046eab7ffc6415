#include "mainwindow/new_window_gate.h"

#include <gtest/gtest.h>

#include <chrono>

namespace brek {
namespace {

using std::chrono::milliseconds;

struct Step {
  int atMs;  // since the start
  bool gesture;
  bool open;
  bool logDrop;
};

// Three a second: the fourth in any span of a second waits until the first
// is a second old; a run of drops is logged once, until a window opens or a
// second passes without drops.
TEST(NewWindowGate, GesturesOnlyAndAtMostAFewInAnySecond) {
  const Step steps[] = {
      {0, false, false, true},     // a script on load
      {10, false, false, false},   // the same run of drops
      {20, true, true, false},     // a click
      {30, true, true, false},     //
      {400, true, true, false},    // three in this second
      {500, true, false, true},    // the fourth: dropped, a new run
      {1019, true, false, false},  // the first is not yet a second old
      {1020, true, true, false},   // now it is
      {1021, true, false, true},   //
      {2500, false, false, true},  // a second without drops: a new run
      {2600, true, true, false},   // every window before is over a second old
  };
  auto now = NewWindowGate::TimePoint{} + std::chrono::hours(2);
  const auto start = now;
  NewWindowGate gate([&] { return now; });
  for (const Step& s : steps) {
    SCOPED_TRACE(s.atMs);
    now = start + milliseconds(s.atMs);
    const NewWindowGate::Verdict v = gate.Admit(s.gesture);
    EXPECT_EQ(v.open, s.open);
    EXPECT_EQ(v.logDrop, s.logDrop);
  }
}

TEST(NewWindowGate, TheSystemClockCountsWithoutOne) {
  NewWindowGate gate;
  int opened = 0;
  for (int i = 0; i < 50; ++i) opened += gate.Admit(true).open ? 1 : 0;
  EXPECT_EQ(opened, NewWindowGate::kPerSecond);
}

}  // namespace
}  // namespace brek
