// The one owner of native handles: freed once, moved without freeing, and
// (where the system has one) the last error of the call that made it kept.
#include "platform/unique_handle.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace brek {
namespace {

std::vector<int>& Closed() {
  static std::vector<int> closed;
  return closed;
}
unsigned long g_systemError = 0;

struct FakeTraits {
  using Handle = int;
  static Handle Invalid() { return 0; }
  static void Close(Handle h) { Closed().push_back(h); }
};
struct FakeErrorTraits : FakeTraits {
  static unsigned long LastError() { return g_systemError; }
};
using Owner = UniqueHandle<FakeTraits>;
using ErrorOwner = UniqueHandle<FakeErrorTraits>;

static_assert(!KeepsLastError<FakeTraits>);
static_assert(KeepsLastError<FakeErrorTraits>);
// An owner without an error is no bigger than its handle.
static_assert(sizeof(Owner) == sizeof(int));

TEST(UniqueHandle, FreesOnceAndMovesWithoutFreeing) {
  Closed().clear();
  {
    Owner a(7);
    Owner b(std::move(a));
    EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): moved-from is empty by contract
    Owner c(9);
    c = std::move(b);  // 9 goes, 7 stays
    EXPECT_EQ(Closed(), std::vector<int>{9});
    EXPECT_EQ(c.Get(), 7);
    const int handed = c.Release();
    EXPECT_EQ(handed, 7);
    EXPECT_FALSE(c);
    Owner d(11);
    d.Forget();  // freed elsewhere
    Owner e(13);
    *e.Put() = 15;  // 13 goes before the slot is lent
    EXPECT_EQ(Closed(), (std::vector<int>{9, 13}));
  }
  EXPECT_EQ(Closed(), (std::vector<int>{9, 13, 15}));
}

TEST(UniqueHandle, KeepsTheLastErrorOfTheCallThatMadeIt) {
  Closed().clear();
  g_systemError = 183;  // what a success may report: the named object already existed
  ErrorOwner existing = ErrorOwner::Made(5);
  g_systemError = 2;  // later calls do not change it
  EXPECT_TRUE(existing);
  EXPECT_EQ(existing.LastError(), 183u);
  ErrorOwner failed = ErrorOwner::Made(0);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.LastError(), 2u);
  ErrorOwner moved(std::move(existing));
  EXPECT_EQ(moved.LastError(), 183u);
  EXPECT_EQ(existing.LastError(), 0u);  // NOLINT(bugprone-use-after-move)
  moved.Reset(6);                       // another handle, not made by that call
  EXPECT_EQ(moved.LastError(), 0u);
  EXPECT_EQ(ErrorOwner(8).LastError(), 0u);
  EXPECT_EQ(Closed(), (std::vector<int>{5, 8}));
}

}  // namespace
}  // namespace brek
