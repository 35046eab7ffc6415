// A watch outlives its owner and sees it gone, also when a handler
// destroys the object it runs on.
#include "base/life_token.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace brek {
namespace {

TEST(LifeToken, AWatchOutlivesItsOwnerAndSeesItGone) {
  LifeWatch watch;
  EXPECT_FALSE(watch.Alive());  // watching nothing
  {
    auto owner = std::make_unique<LifeToken>();
    watch = owner->Watch();
    const LifeWatch copy = watch;
    EXPECT_TRUE(watch.Alive());
    EXPECT_TRUE(copy.Alive());
    owner.reset();
    EXPECT_FALSE(copy.Alive());
  }
  EXPECT_FALSE(watch.Alive());
}

TEST(LifeToken, EndingEarlyIsSeenBeforeTheOwnerGoes) {
  LifeToken token;
  const LifeWatch watch = token.Watch();
  token.End();
  EXPECT_FALSE(watch.Alive());
  EXPECT_FALSE(token.Watch().Alive());  // a watch taken afterwards too
}

// A handler that destroys the object it runs on: the object's code after
// the handler asks the watch and stops.
TEST(LifeToken, AHandlerThatDestroysItsOwnerIsNoticed) {
  struct Owner {
    LifeToken life;
    std::function<void()> handler;
    bool Raise() {
      const LifeWatch watch = life.Watch();
      handler();
      return watch.Alive();
    }
  };
  auto owner = std::make_unique<Owner>();
  owner->handler = [&] {};
  EXPECT_TRUE(owner->Raise());
  owner->handler = [&] { owner.reset(); };
  EXPECT_FALSE(owner->Raise());
}

}  // namespace
}  // namespace brek
