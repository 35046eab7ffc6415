#include "mainwindow/cache_main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_around.h"

namespace brek {
namespace {

using test::FakeUrlCache;
using Strings = std::vector<std::string>;

constexpr std::uint32_t kContent = 0x1;  // NORMAL_CACHE_ENTRY
constexpr std::uint32_t kSticky = 0x4;

void Clear(FakeUrlCache& cache) {
  std::string pattern = "*.*";
  std::int32_t kept = kKeepCookiesAndHistory;
  ClearUrlCache(cache, pattern, kept);
}

FakeUrlCache Mixed() {
  FakeUrlCache cache;
  cache.entries = {{"http://game/a.js", kContent},
                   {"Cookie:player@game/", plat::kCookieCacheEntry},
                   {"http://game/b.png", kContent | kSticky},
                   {"Visited: player@http://game/", plat::kUrlHistoryCacheEntry},
                   {"http://game/c.css", kContent}};
  return cache;
}

TEST(ClearUrlCache, ContentGoesWhileCookiesAndHistoryStay) {
  FakeUrlCache cache = Mixed();
  Clear(cache);
  EXPECT_EQ(cache.Urls(), (Strings{"Cookie:player@game/", "Visited: player@http://game/"}));
  EXPECT_EQ(cache.openFinds, 0);
  EXPECT_EQ(cache.journal.front(), "first group");
  EXPECT_EQ(cache.journal[1], "first entry *.* 2048");
}

TEST(ClearUrlCache, GroupsGoWithTheirEntriesBeforeTheSweep) {
  FakeUrlCache cache = Mixed();
  cache.groups = {7, 9};
  Clear(cache);
  EXPECT_TRUE(cache.groups.empty());
  const Strings head(cache.journal.begin(), cache.journal.begin() + 5);
  EXPECT_EQ(head, (Strings{"first group", "delete group 7", "delete group 9", "close groups",
                           "first entry *.* 2048"}));
  EXPECT_EQ(cache.Urls().size(), 2u);
}

TEST(ClearUrlCache, AnEmptyCacheEndsAtOnce) {
  FakeUrlCache cache;
  Clear(cache);
  EXPECT_EQ(cache.journal, (Strings{"first group", "first entry *.* 2048"}));
  EXPECT_EQ(cache.openFinds, 0);
}

// Group enumeration that cannot work counts as no groups; a real failure
// stops the procedure before any entry is touched.
TEST(ClearUrlCache, GroupEnumerationAnswersDecideWhetherTheSweepRuns) {
  struct Case {
    std::optional<std::uint32_t> error;
    bool hasGroups;
    bool sweeps;
  } cases[] = {
      {std::nullopt, false, true},                 // no group operations on the system
      {plat::kErrFileNotFound, true, true},        // no groups
      {0u, true, true},                            // a stub: no handle, no error
      {plat::kErrCallNotImplemented, true, true},  // said outright
      {plat::kErrNotSupported, true, true},        //
      {5u, true, false},                           // access denied: nothing is deleted
  };
  for (const Case& c : cases) {
    FakeUrlCache cache = Mixed();
    cache.hasGroups = c.hasGroups;
    cache.groupEnumError = c.error;
    Clear(cache);
    EXPECT_EQ(cache.Urls().size(), c.sweeps ? 2u : 5u) << (c.error ? *c.error : 9999);
    EXPECT_EQ(cache.openFinds, 0);
  }
}

TEST(ClearUrlCache, AFailedGroupDeletionEndsUnlessGroupsAreMissing) {
  FakeUrlCache denied = Mixed();
  denied.groups = {3};
  denied.groupDeleteError = 5;
  Clear(denied);
  EXPECT_EQ(denied.Urls().size(), 5u);
  EXPECT_EQ(denied.journal.back(), "close groups");

  FakeUrlCache missing = Mixed();
  missing.groups = {3};
  missing.groupDeleteError = plat::kErrCallNotImplemented;
  Clear(missing);
  EXPECT_EQ(missing.Urls().size(), 2u);
}

TEST(ClearUrlCache, AnEntryInUseStaysAndTheSweepGoesOn) {
  FakeUrlCache cache = Mixed();
  cache.entries[0].inUse = true;
  Clear(cache);
  EXPECT_EQ(cache.Urls(),
            (Strings{"http://game/a.js", "Cookie:player@game/", "Visited: player@http://game/"}));
}

// An entry needing more than 2,048 bytes is fetched again at the size the
// system asks for, wherever it lies, and the rest of the cache is swept.
TEST(ClearUrlCache, AnOversizedEntryDoesNotStopTheSweep) {
  const std::string longUrl = "http://game/" + std::string(3000, 'q');
  for (std::size_t at : {std::size_t{0}, std::size_t{2}, std::size_t{5}}) {
    FakeUrlCache cache = Mixed();
    cache.entries.insert(cache.entries.begin() + static_cast<std::ptrdiff_t>(at), {longUrl, kContent});
    Clear(cache);
    EXPECT_EQ(cache.Urls(), (Strings{"Cookie:player@game/", "Visited: player@http://game/"})) << at;
    EXPECT_EQ(cache.openFinds, 0);
  }
}

TEST(ClearUrlCache, ASystemThatSkipsTheOversizedEntryStillSweepsTheRest) {
  FakeUrlCache cache = Mixed();
  cache.skipOnShortBuffer = true;
  cache.entries.insert(cache.entries.begin() + 1, {"http://game/" + std::string(3000, 'q'), kContent});
  Clear(cache);
  // Only the entry the system passed over stays besides the kept ones.
  EXPECT_EQ(cache.Urls().size(), 3u);
  EXPECT_EQ(cache.Urls().back(), "Visited: player@http://game/");
}

TEST(ClearUrlCache, AnEnumerationFailureEndsTheSweepAndClosesIt) {
  FakeUrlCache cache = Mixed();
  cache.nextEntryError = {{"http://game/b.png", 5u}};
  Clear(cache);
  EXPECT_EQ(cache.Urls().size(), 4u);  // only a.js went before the failure
  EXPECT_EQ(cache.journal.back(), "close entries");
  EXPECT_EQ(cache.openFinds, 0);
}

}  // namespace
}  // namespace brek
