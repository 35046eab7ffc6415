/*
 * Checks that the bag stores only values that differ from their default, matches names without
 * regard to capitals, and logs each read under the name as asked.
 */
#include "controls/property_bag.h"

#include <gtest/gtest.h>

namespace brek::plat {
namespace {

TEST(PropertyBag, DefaultsAreNotStoredAndReadBack) {
  PropertyBag bag;
  bag.WriteProperty("Caption", std::string("OK"), std::string(""));
  bag.WriteProperty("Style", std::int32_t{0}, std::int32_t{0});
  bag.WriteProperty("Locked", true, false);

  ASSERT_EQ(bag.Entries().size(), 2u);
  EXPECT_EQ(bag.Entries()[0].first, "Caption");
  EXPECT_EQ(bag.Entries()[1].first, "Locked");
  EXPECT_EQ(bag.ReadProperty("caption", std::string()), PropertyValue(std::string("OK")));
  // Style was never stored, so the read gives the default passed now, 7, and not the 0 passed when
  // writing.
  EXPECT_EQ(bag.ReadProperty("Style", std::int32_t{7}), PropertyValue(std::int32_t{7}));
  EXPECT_EQ(bag.ReadLog(), (std::vector<std::string>{"caption", "Style"}));
}

TEST(PropertyBag, WritingTheDefaultRemovesAStoredValue) {
  PropertyBag bag;
  bag.WriteProperty("Value", true, false);
  bag.WriteProperty("VALUE", false, false);
  EXPECT_FALSE(bag.Contains("Value"));
  EXPECT_TRUE(bag.Entries().empty());
}

}  // namespace
}  // namespace brek::plat
