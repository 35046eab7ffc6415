// The tab keys: which tab each key selects, how the steps wrap round, and
// that the strip selects by key as a press on the tab does.
#include "tabstrip/tab_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_tab_host.h"
#include "platform/hot_key.h"
#include "tabstrip/tab_item.h"

namespace brek::tabtest {
namespace {

constexpr unsigned kCtrl = plat::kModControl, kShift = plat::kModShift, kAlt = plat::kModAlt;
// Differs from each tab position and also from -1, which the table uses as input for "none
// selected".
constexpr int kNone = -2;  // the key selects nothing

// A table of pure calls: selected and count go in, to is the position expected. Steps wrap, so
// from 2 of 3 the next is 0. Digits 1 to 8 name a position, so Ctrl+8 gives 7 even with twelve
// tabs, while 9 always means the last. Going back from -1 must give 2 of 3; plain arithmetic, -2
// modulo 3, would give 1.
TEST(TabKeys, EachKeySelectsItsTab) {
  struct Case {
    const char* name;
    unsigned modifiers;
    int key;
    std::int32_t selected, count, to;
  } cases[] = {
      {"Ctrl+Tab", kCtrl, plat::kVkTab, 0, 3, 1},
      {"Ctrl+Tab wraps", kCtrl, plat::kVkTab, 2, 3, 0},
      {"Ctrl+Shift+Tab", kCtrl | kShift, plat::kVkTab, 2, 3, 1},
      {"Ctrl+Shift+Tab wraps", kCtrl | kShift, plat::kVkTab, 0, 3, 2},
      {"Ctrl+Page Down", kCtrl, plat::kVkPageDown, 1, 3, 2},
      {"Ctrl+Page Down wraps", kCtrl, plat::kVkPageDown, 2, 3, 0},
      {"Ctrl+Page Up", kCtrl, plat::kVkPageUp, 1, 3, 0},
      {"Ctrl+Page Up wraps", kCtrl, plat::kVkPageUp, 0, 3, 2},
      {"a step with one tab", kCtrl, plat::kVkTab, 0, 1, 0},
      {"next with none selected", kCtrl, plat::kVkTab, -1, 3, 0},
      {"previous with none selected", kCtrl, plat::kVkPageUp, -1, 3, 2},
      {"Ctrl+1", kCtrl, '1', 2, 3, 0},
      {"Ctrl+3", kCtrl, '3', 0, 3, 2},
      {"Ctrl+8 of eight", kCtrl, '8', 0, 8, 7},
      {"Ctrl+8 of twelve", kCtrl, '8', 0, 12, 7},
      {"Ctrl+4 of three", kCtrl, '4', 0, 3, kNone},
      {"Ctrl+9 is the last", kCtrl, '9', 0, 12, 11},
      {"Ctrl+9 of one", kCtrl, '9', 0, 1, 0},
      {"no tabs", kCtrl, plat::kVkTab, -1, 0, kNone},
      {"Ctrl+0 is not a tab key", kCtrl, '0', 1, 3, kNone},
      {"Tab alone", 0, plat::kVkTab, 0, 3, kNone},
      {"Shift+Tab", kShift, plat::kVkTab, 0, 3, kNone},
      {"Ctrl+Alt+Tab", kCtrl | kAlt, plat::kVkTab, 0, 3, kNone},
      {"Ctrl+Shift+1", kCtrl | kShift, '1', 1, 3, kNone},
      {"Ctrl+Shift+Page Down", kCtrl | kShift, plat::kVkPageDown, 0, 3, kNone},
      {"Page Down alone", 0, plat::kVkPageDown, 0, 3, kNone},
      {"Ctrl+F5", kCtrl, plat::kVkF5, 0, 3, kNone},
  };
  for (const Case& c : cases) {
    // An empty result means no tab is selected by the key; value_or turns it into kNone so that
    // one comparison covers both outcomes.
    const std::optional<std::int32_t> to = TabSelectedByKey(c.modifiers, c.key, c.selected, c.count);
    EXPECT_EQ(to.value_or(kNone), c.to) << c.name;
  }
}

// IsTabKey knows nothing of the number of tabs, so whether a key belongs to the strip does not
// depend on there being a tab for it. An added Alt makes it someone else's key.
TEST(TabKeys, TheTabKeysAreTakenEvenWithNoTabToGoTo) {
  EXPECT_TRUE(IsTabKey(kCtrl, plat::kVkTab));
  EXPECT_TRUE(IsTabKey(kCtrl | kShift, plat::kVkTab));
  EXPECT_TRUE(IsTabKey(kCtrl, plat::kVkPageUp));
  EXPECT_TRUE(IsTabKey(kCtrl, '5'));
  EXPECT_TRUE(IsTabKey(kCtrl, '9'));
  EXPECT_FALSE(IsTabKey(kCtrl, '0')) << "Ctrl+0 resets the zoom";
  EXPECT_FALSE(IsTabKey(0, plat::kVkTab)) << "Tab moves the focus in the page";
  EXPECT_FALSE(IsTabKey(kCtrl | kAlt, '1'));
  EXPECT_FALSE(IsTabKey(kCtrl, 'A'));
}

// Listens to Down only to show that it stays silent: a key shares the selection path of a press
// but must not look like a mouse press to handlers.
struct KeyFixture : StripFixture {
  std::vector<std::string> events;
  KeyFixture() : StripFixture(0, 600) {
    AddTabs(3);
    Ready();
    strip->TabChanged = [this] { events.push_back("TabChanged"); };
    strip->OnMouseDown = [this](std::int32_t, std::int16_t&, std::int16_t&, float&, float&) {
      events.push_back("Down");
    };
  }
};

// The same effects as for a press: one ShowOnTop for the page of tab 1, one present and one
// TabChanged. The later keys start from the tab reached before, 1 to 2 by Ctrl+9 and back to 1.
TEST(TabKeys, AKeySelectsAsAPressOnTheTabDoes) {
  KeyFixture f;
  f.strip->SetSelected(0);
  f.host.log.clear();
  const int presents = f.host.presents;
  EXPECT_TRUE(f.strip->HandleKey(kCtrl, plat::kVkTab));
  EXPECT_EQ(f.strip->Selected(), 1);
  EXPECT_EQ(f.host.log, std::vector<std::string>{"ShowOnTop 12 640x480"});
  EXPECT_EQ(f.host.presents, presents + 1);
  EXPECT_EQ(f.events, std::vector<std::string>{"TabChanged"}) << "no mouse event for a key";

  EXPECT_TRUE(f.strip->HandleKey(kCtrl, '9'));
  EXPECT_EQ(f.strip->Selected(), 2);
  EXPECT_TRUE(f.strip->HandleKey(kCtrl | kShift, plat::kVkTab));
  EXPECT_EQ(f.strip->Selected(), 1);
}

// The result of HandleKey tells whether the key was the strip's, not whether the selection moved.
// Ctrl+7 with three tabs returns true and has no effect, so the key does not travel on to the
// page.
TEST(TabKeys, KeysThatAreNotTheStripsGoOnAndOnesWithNoTabChangeNothing) {
  KeyFixture f;
  f.strip->SetSelected(1);
  f.host.log.clear();
  EXPECT_FALSE(f.strip->HandleKey(0, plat::kVkTab));
  EXPECT_FALSE(f.strip->HandleKey(kCtrl, plat::kVkF5));
  EXPECT_TRUE(f.strip->HandleKey(kCtrl, '7')) << "a tab key, with no seventh tab";
  EXPECT_EQ(f.strip->Selected(), 1);
  EXPECT_TRUE(f.host.log.empty());
  EXPECT_TRUE(f.events.empty());
  // The selected tab's own key brings its page the focus again, as a press does.
  EXPECT_TRUE(f.strip->HandleKey(kCtrl, '2'));
  EXPECT_EQ(f.events, std::vector<std::string>{"TabChanged"});
  EXPECT_TRUE(f.host.log.empty());
}

// Both actions check the position first and return false outside the list. For closing, true means
// only that the handler was asked: the first call returns true with all three tabs still there.
TEST(TabActions, SelectAndCloseActAsAPressAndAReleaseOnTheCloseGlyph) {
  KeyFixture f;
  std::vector<std::string> closing;
  // Captured by reference, so setting it to false later changes the handler's answer for the
  // second close.
  bool cancel = true;
  f.strip->OnItemColose = [&](std::int32_t i, bool& c) {
    closing.push_back(std::to_string(i));
    c = cancel;
  };
  f.strip->SetSelected(2);
  EXPECT_TRUE(f.strip->SelectByAction(0));
  EXPECT_EQ(f.strip->Selected(), 0);
  EXPECT_EQ(f.events, std::vector<std::string>{"TabChanged"});
  EXPECT_FALSE(f.strip->SelectByAction(3));
  EXPECT_FALSE(f.strip->SelectByAction(-1));
  EXPECT_TRUE(f.strip->CloseByAction(1)) << "asked, and the user may keep it";
  EXPECT_EQ(f.strip->TabItems().Count(), 3);
  cancel = false;
  EXPECT_TRUE(f.strip->CloseByAction(1));
  EXPECT_EQ(f.strip->TabItems().Count(), 2);
  EXPECT_EQ(closing, (std::vector<std::string>{"1", "1"}));
  // After the close only positions 0 and 1 are left, so 2 is now out of range.
  EXPECT_FALSE(f.strip->CloseByAction(2));
  f.strip->TabItems().Item(0)->SetHideButton(true);
  EXPECT_FALSE(f.strip->CloseByAction(0)) << "a tab without its close glyph";
  EXPECT_EQ(f.strip->TabItems().Count(), 2);
}

}  // namespace
}  // namespace brek::tabtest
