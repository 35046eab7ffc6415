// The skinned button's persisted properties: what a new control stores, the
// read and write orders, defaults, round trips and change notifications.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/ibutton.h"
#include "fakes/ibutton_fakes.h"

namespace brek::test {
namespace {

using Names = std::vector<std::string>;

// Keeps the order in which the bag lists its entries, so the tests below compare the order of
// writing as well as the names.
Names StoredNames(const plat::PropertyBag& bag) {
  Names names;
  for (const auto& [name, value] : bag.Entries()) names.push_back(name);
  return names;
}

TEST(ButtonProperties, NewControlStoresAutoSizeFalseAndTheSurfaceProperties) {
  ButtonHostLog host;
  iButton button(std::make_unique<FakeButtonSite>(host));
  plat::PropertyBag bag;
  button.WriteProperties(bag);
  EXPECT_EQ(StoredNames(bag), Names({"AutoSize", "cFont", "cDrawMode", "cForeColor"}));
  // The default passed to each read differs from the value expected, so a match proves that the
  // value was stored and is not just the fallback coming back.
  EXPECT_EQ(bag.ReadProperty("AutoSize", true), plat::PropertyValue(false));
  EXPECT_EQ(bag.ReadProperty("cDrawMode", 0), plat::PropertyValue(13));
}

TEST(ButtonProperties, WritesInOrderAndLeavesDefaultsOut) {
  ButtonHostLog host;
  iButton button(std::make_unique<FakeButtonSite>(host));
  button.BackPicture(Strip(72, 18, "BITMAP 206"));
  button.Icon(Strip(16, 16, "PNG 204"));
  button.Enabled(false);
  button.Style(1);
  button.cBackStyle(0);
  button.Caption("确定");
  button.cForeColor(Rgb(1, 2, 3));
  plat::PropertyBag bag;
  // cFont and cDrawMode were not set above and are written all the same. AutoSize is there because
  // its value, False, differs from its default when read.
  button.WriteProperties(bag);
  EXPECT_EQ(StoredNames(bag), Names({"BackPicture", "Icon", "Enabled", "Style", "cBackStyle", "Caption",
                                     "AutoSize", "cFont", "cDrawMode", "cForeColor"}));
  button.AutoSize(true);
  // A fresh bag is needed, since the first one already holds AutoSize from the earlier write.
  plat::PropertyBag second;
  button.WriteProperties(second);
  EXPECT_FALSE(second.Contains("AutoSize")) << "True is the default when read";
}

TEST(ButtonProperties, RoundTripThroughTheBag) {
  ButtonHostLog host;
  FakeLoader loader;
  iButton original(std::make_unique<FakeButtonSite>(host), &loader);
  original.BackPicture(Strip(150, 18, "BITMAP 102"));
  original.Style(1);
  original.AutoSize(true);
  original.Caption("其他账号");
  original.cFont({"宋体", 9, 700, false, true});
  original.cForeColor(Rgb(10, 20, 30));
  original.cDrawMode(7);
  original.cBackStyle(0);
  plat::PropertyBag bag;
  original.WriteProperties(bag);

  ButtonHostLog host2;
  // The bag carries the picture's resource name and not its pixels, so the fake loader must supply
  // a strip of the original size when the copy asks for it.
  loader.size = {150, 18};
  iButton copy(std::make_unique<FakeButtonSite>(host2), &loader);
  copy.ReadProperties(bag);
  // The read order is not the write order: Style is read after cBackStyle and Caption, though it
  // is written before them. The log also names Icon, which was asked for although none was set.
  EXPECT_EQ(bag.ReadLog(), Names({"BackPicture", "Icon", "Enabled", "cBackStyle", "Caption", "Style",
                                  "AutoSize", "cForeColor", "cFont", "cDrawMode"}));
  // One load only: the empty Icon leads to no request to the loader.
  EXPECT_EQ(loader.loads, Names({"BITMAP 102"}));
  EXPECT_EQ(copy.BackPicture().resource, "BITMAP 102");
  EXPECT_FALSE(copy.Icon());
  EXPECT_EQ(copy.Style(), 1);
  EXPECT_TRUE(copy.AutoSize());
  EXPECT_EQ(copy.Caption(), "其他账号");
  EXPECT_EQ(copy.cFont(), (plat::FontSpec{"宋体", 9, 700, false, true}));
  EXPECT_EQ(copy.cForeColor(), Rgb(10, 20, 30));
  EXPECT_EQ(copy.cDrawMode(), 7);
  EXPECT_EQ(copy.cBackStyle(), 0);
  EXPECT_TRUE(copy.Enabled());
  // The picture is stored without cutting; the first showing cuts it, once.
  EXPECT_FALSE(copy.PicturesReady());
  copy.OnShow();
  EXPECT_TRUE(copy.PicturesReady());
  // Counted after the first showing, so that the second one is shown to cut nothing again.
  const int buffers = host2.graphics.buffers;
  copy.OnShow();
  EXPECT_EQ(host2.graphics.buffers, buffers);
}

TEST(ButtonProperties, EmptyBagGivesTheReadDefaults) {
  ButtonHostLog host;
  iButton button(std::make_unique<FakeButtonSite>(host));
  // Taken before reading, because a missing cFont leaves the font the control already has.
  const plat::FontSpec font = button.cFont();
  plat::PropertyBag bag;
  button.ReadProperties(bag);
  // A new control starts with AutoSize off, but a bag without the entry means on. This is why
  // False has to be written out.
  EXPECT_TRUE(button.AutoSize());
  EXPECT_EQ(button.Style(), 0);
  EXPECT_EQ(button.cBackStyle(), 1);
  EXPECT_TRUE(button.Enabled());
  EXPECT_EQ(button.Caption(), "");
  EXPECT_EQ(button.cFont(), font);
  EXPECT_EQ(button.cForeColor(), kSysButtonText);
}

TEST(ButtonProperties, StoredValuesOfTheWrongKindFallBack) {
  ButtonHostLog host;
  iButton button(std::make_unique<FakeButtonSite>(host));
  plat::PropertyBag bag;
  bag.WriteProperty("BackPicture", std::string("not a resource"), std::string());
  bag.WriteProperty("Style", std::string("x"), 0);
  // One field that is not a number spoils the whole entry: the font as it was is kept, and the
  // name and weight, though readable, are not taken over on their own.
  bag.WriteProperty("cFont", std::string("宋体|nine|400|0|0"), std::string());
  const plat::FontSpec font = button.cFont();
  button.ReadProperties(bag);
  EXPECT_FALSE(button.BackPicture());
  EXPECT_EQ(button.Style(), 0);
  EXPECT_EQ(button.cFont(), font);
}

TEST(ButtonProperties, SettersOfPersistedPropertiesNotifyUnderTheirNames) {
  ButtonHostLog host;
  iButton button(std::make_unique<FakeButtonSite>(host));
  button.Locked(true);
  button.Value(true);
  EXPECT_TRUE(host.changed.empty()) << "Locked and Value are not persisted";
  button.Caption("a");
  button.Style(1);
  button.Enabled(false);
  button.cFont({});
  // One entry per setter, in the order of the calls; cFont is reported even when it is given an
  // empty font description.
  EXPECT_EQ(host.changed, Names({"Caption", "Style", "Enabled", "cFont"}));
}

}  // namespace
}  // namespace brek::test
