// A subscription ends exactly once: when its last holder destroys or
// resets it, or when another one is moved into it.
#include "base/subscription.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace brek {
namespace {

struct Ends {
  int count = 0;
  Subscription Grant() {
    return Subscription([this] { ++count; });
  }
};

TEST(Subscription, EndsOnceWhenDestroyedOrReset) {
  Ends ends;
  {
    Subscription s = ends.Grant();
    EXPECT_TRUE(s);
    EXPECT_EQ(ends.count, 0);
  }
  EXPECT_EQ(ends.count, 1);
  Subscription s = ends.Grant();
  s.Reset();
  EXPECT_FALSE(s);
  EXPECT_EQ(ends.count, 2);
  s.Reset();
  EXPECT_EQ(ends.count, 2);
  EXPECT_FALSE(Subscription());
}

TEST(Subscription, AMovedSubscriptionEndsOnceWithItsLastHolder) {
  Ends ends;
  Subscription first = ends.Grant();
  Subscription second(std::move(first));
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): moved-from is empty by contract
  EXPECT_EQ(ends.count, 0);
  std::vector<Subscription> held;
  held.push_back(std::move(second));
  held.push_back(ends.Grant());
  held.reserve(16);  // moves inside the vector end nothing
  EXPECT_EQ(ends.count, 0);
  held.clear();
  EXPECT_EQ(ends.count, 2);
}

TEST(Subscription, MovingAnotherOneInEndsTheOldOne) {
  Ends a, b;
  Subscription s = a.Grant();
  s = b.Grant();
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(b.count, 0);
  Subscription& self = s;
  s = std::move(self);  // onto itself: keeps it
  EXPECT_TRUE(s);
  EXPECT_EQ(b.count, 0);
  s = Subscription();
  EXPECT_EQ(b.count, 1);
}

// A grantor that hands out an object whose destructor undoes the set-up.
TEST(Subscription, AHeldObjectGoesWhenItEndsAndNotBefore) {
  struct Connection {
    explicit Connection(int* counter) : undone(counter) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { ++*undone; }
    int* undone;
  };
  int undone = 0;
  Subscription s = Subscription::Holding(std::make_shared<Connection>(&undone));
  EXPECT_TRUE(s);
  Subscription moved = std::move(s);
  EXPECT_EQ(undone, 0);
  moved.Reset();
  EXPECT_EQ(undone, 1);
  EXPECT_FALSE(Subscription::Holding(std::shared_ptr<Connection>()));
}

}  // namespace
}  // namespace brek
