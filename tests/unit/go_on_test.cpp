// A step that fails is logged in one line and the caller goes on.
#include "base/go_on.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/recorded_failures.h"

namespace brek {
namespace {

TEST(GoOn, AFailedStepIsLoggedOnceAndTheNextStepRuns) {
  const test::RecordedFailures log;
  std::vector<int> ran;
  EXPECT_FALSE(GoOn("Strip.Resize", [&] {
    ran.push_back(1);
    throw std::runtime_error("no buffer");
  }));
  // An int carries no what() text, so the line logged for this step ends in "unknown error"; the
  // step counts as failed all the same.
  EXPECT_FALSE(GoOn("Strip.Layout", [&] { throw 42; }));
  EXPECT_TRUE(GoOn("Strip.Paint", [&] { ran.push_back(3); }));
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"Strip.Resize: no buffer", "Strip.Layout: unknown error"}));
}

// This form returns the step's own result, 7, and the middle argument only when the step throws:
// -1 replaces the int that never came, and the failure still leaves its one line.
TEST(GoOn, AnAnswerFallsBackWhenItsStepFails) {
  const test::RecordedFailures log;
  EXPECT_EQ(GoOn("Answer", 0, [] { return 7; }), 7);
  EXPECT_EQ(GoOn("Answer", -1, []() -> int { throw std::logic_error("none"); }), -1);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Answer: none"}));
}

}  // namespace
}  // namespace brek
