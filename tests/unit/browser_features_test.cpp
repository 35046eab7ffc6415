// The engine switches kept for the program before its first browser: written
// where none is kept, an administrator's or the player's value left alone.
#include "app/browser_features.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "fakes/fake_app.h"
#include "platform/browser_features.h"

namespace brek {
namespace {

// Checks which engine switches ApplyBrowserFeatures writes, against a map that stands in for the
// system's store. Values are keyed by feature and program together, so one program's entry cannot
// answer for another's. The count of writes includes refused ones, which lets a test tell a failed
// attempt from one not made. Failures are read from the fake app's log.
class MapFeatureStore : public plat::BrowserFeatureStore {
 public:
  std::map<std::pair<std::string, std::string>, std::uint32_t> values;
  bool refuse = false;
  int writes = 0;
  // Absence is nullopt, not 0, since 0 is a value somebody may have chosen.
  std::optional<std::uint32_t> Value(std::string_view feature, std::string_view program) const override {
    auto it = values.find({std::string(feature), std::string(program)});
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  bool SetValue(std::string_view feature, std::string_view program, std::uint32_t value) override {
    // Counted before the refusal, so that attempts are what is measured.
    ++writes;
    if (refuse) return false;
    values[{std::string(feature), std::string(program)}] = value;
    return true;
  }
};

TEST(BrowserFeatures, EachAbsentValueIsWrittenAndAPresentOneIsKept) {
  struct Case {
    const char* name;
    // An empty optional means the store starts without that value; the 0 in the third case is a
    // kept value and must survive.
    std::optional<std::uint32_t> emulationBefore, gpuBefore;
    std::uint32_t emulationAfter, gpuAfter;
    int writes;
  } cases[] = {
      {"nothing kept yet", std::nullopt, std::nullopt, 11001, 1, 2},
      {"the player's older mode", 10000, std::nullopt, 10000, 1, 1},
      {"an administrator switched the GPU off", std::nullopt, 0, 11001, 0, 1},
      {"both set already", 9999, 1, 9999, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapFeatureStore store;
    test::FakeApp app;
    // Put straight into the map, past SetValue, so that the set-up does not add to the writes
    // counted below.
    if (c.emulationBefore) store.values[{"FEATURE_BROWSER_EMULATION", "Brekmoor.exe"}] = *c.emulationBefore;
    if (c.gpuBefore) store.values[{"FEATURE_GPU_RENDERING", "Brekmoor.exe"}] = *c.gpuBefore;
    // Another program's values say nothing about this one's.
    store.values[{"FEATURE_BROWSER_EMULATION", "Other.exe"}] = 7000;
    ApplyBrowserFeatures(store, "Brekmoor.exe", app);
    EXPECT_EQ(store.Value("FEATURE_BROWSER_EMULATION", "Brekmoor.exe"), c.emulationAfter);
    EXPECT_EQ(store.Value("FEATURE_GPU_RENDERING", "Brekmoor.exe"), c.gpuAfter);
    EXPECT_EQ(store.Value("FEATURE_BROWSER_EMULATION", "Other.exe"), 7000u);
    // Comparing the values alone would miss a kept value being written again unchanged; with both
    // set, the count must be 0.
    EXPECT_EQ(store.writes, c.writes);
    EXPECT_TRUE(app.log.empty());
  }
}

TEST(BrowserFeatures, ARefusedWriteIsLoggedAndTheOthersAreStillTried) {
  MapFeatureStore store;
  store.refuse = true;
  test::FakeApp app;
  ApplyBrowserFeatures(store, "Brekmoor.exe", app);
  // Two attempts and two log lines, in the order of the switches: the first refusal does not end
  // the run.
  EXPECT_EQ(store.writes, 2);
  ASSERT_EQ(app.log.size(), 2u);
  EXPECT_NE(app.log[0].find("FEATURE_BROWSER_EMULATION"), std::string::npos);
  EXPECT_NE(app.log[1].find("FEATURE_GPU_RENDERING"), std::string::npos);
}

// An empty program name gives no key to write under, so the store is not touched and a single line
// is logged.
TEST(BrowserFeatures, NoFileNameWritesNothing) {
  MapFeatureStore store;
  test::FakeApp app;
  ApplyBrowserFeatures(store, "", app);
  EXPECT_EQ(store.writes, 0);
  EXPECT_EQ(app.log.size(), 1u);
}

}  // namespace
}  // namespace brek
