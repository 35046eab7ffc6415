// The tab list: lookups by key, number, page and item; insertion, removal,
// clearing and release of pages.
#include <gtest/gtest.h>

#include "fakes/fake_tab_host.h"
#include "tabstrip/tab_error.h"
#include "tabstrip/tab_item.h"

namespace brek::tabtest {
namespace {

// Runs f and returns the number of the TabError it raised, or 0 when it raised none, so tables can
// use 0 for success. Any other exception passes through and fails the test.
int ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const TabError& e) {
    return e.Number();
  }
  return 0;
}

// Counts log lines that begin with prefix. Searching backwards from position 0 can match only at
// the start of a line, so a name that occurs later in a line is not counted.
int Count(const std::vector<std::string>& log, const std::string& prefix) {
  int n = 0;
  for (const auto& line : log)
    if (line.rfind(prefix, 0) == 0) ++n;
  return n;
}

// One argument of each kind TabArg can hold, including none. The casts pick the pointer kind, so a
// page and an item are looked up as different things.
TEST(TabItemsFindItem, EmptyListFindsNothingWhateverTheArgument) {
  StripFixture f;
  FakeTabForm page(1);
  CTabItem item;
  for (const TabArg& arg : {TabArg(0), TabArg("k0"), TabArg(1.5), TabArg(static_cast<const ITabForm*>(&page)),
                            TabArg(static_cast<const CTabItem*>(&item)), TabArg()})
    EXPECT_EQ(f.strip->TabItems().FindItem(arg), -1);
}

// FindItem answers -1 for everything it can't find and raises nothing, even for a number too large
// for an index. Callers can therefore test for presence without a try block.
TEST(TabItemsFindItem, KeysNumbersPagesAndItems) {
  StripFixture f;
  CTabItems& items = f.strip->TabItems();
  // Positions 0..3 keyed "Alpha", "Beta", "1", "Delta".
  for (const char* key : {"Alpha", "Beta", "1", "Delta"}) items.Add(key, f.NewPage(), std::string(key));
  // A page and an item that were never added: lookups by pointer compare identity, so a valid
  // object from elsewhere must still give -1.
  FakeTabForm stranger(99);
  CTabItem loose;
  // The key "1" sits at position 2 on purpose: the text "1" must give 2 while the number 1 would
  // give 1. Numbers are rounded with halves to even before the range check, so -0.5 becomes 0 and
  // is found.
  struct Case {
    const char* what;
    TabArg arg;
    std::int32_t expected;
  } cases[] = {
      {"key in other capitals", TabArg("aLPHA"), 0},
      {"a numeric string is a key, not a position", TabArg("1"), 2},
      {"missing key", TabArg("Omega"), -1},
      {"1.5 rounds half to even", TabArg(1.5), 2},
      {"2.5 rounds half to even", TabArg(2.5), 2},
      {"0.5 rounds to 0", TabArg(0.5), 0},
      {"-0.5 rounds to 0", TabArg(-0.5), 0},
      {"-1", TabArg(-1), -1},
      {"Count", TabArg(4), -1},
      {"last", TabArg(3), 3},
      {"too large for 32 bits", TabArg(1e12), -1},
      {"page of tab 1", TabArg(static_cast<const ITabForm*>(f.pages[1].get())), 1},
      {"page not in the strip", TabArg(static_cast<const ITabForm*>(&stranger)), -1},
      {"item of tab 3", TabArg(static_cast<const CTabItem*>(items.Items()[3].get())), 3},
      {"item not in the list", TabArg(static_cast<const CTabItem*>(&loose)), -1},
      {"nothing", TabArg(), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(items.FindItem(c.arg), c.expected) << c.what;
}

// A position outside 0..Count-1 gives a null item, which callers must check, while an unknown key
// raises an error. "K2" finds the key "k2" because case is ignored.
TEST(TabItemsItem, OutOfRangeGivesNothingAndAMissingKeyRaises) {
  StripFixture f;
  f.AddTabs(3);
  CTabItems& items = f.strip->TabItems();
  EXPECT_EQ(items.Item(-1), nullptr);
  EXPECT_EQ(items.Item(3), nullptr);
  EXPECT_EQ(items.Item(1)->Caption(), "Tab1");
  EXPECT_EQ(items.Item("K2")->Caption(), "Tab2");
  EXPECT_EQ(ErrorNumberOf([&] { items.Item("nope"); }), TabError::kInvalidArgument);
}

// Here the index is a place to insert at, so Count itself is valid and means the end: with three
// tabs 0..3 work and 4 raises. Unlike in FindItem, text is read as a number, so "1" inserts at
// position 1 and "x" raises.
TEST(TabItemsAdd, IndexDecidesThePositionOrRaises) {
  struct Case {
    const char* what;
    std::optional<TabArg> index;
    std::string key;
    int error;                          // 0: added
    std::vector<std::string> captions;  // afterwards
  } cases[] = {
      {"absent: at the end", std::nullopt, "new", 0, {"Tab0", "Tab1", "Tab2", "New"}},
      {"Count: at the end", TabArg(3), "new", 0, {"Tab0", "Tab1", "Tab2", "New"}},
      {"0: in front", TabArg(0), "new", 0, {"New", "Tab0", "Tab1", "Tab2"}},
      {"numeric text", TabArg("1"), "new", 0, {"Tab0", "New", "Tab1", "Tab2"}},
      {"1.5 rounds to 2", TabArg(1.5), "new", 0, {"Tab0", "Tab1", "New", "Tab2"}},
      {"Count + 1 is out of range", TabArg(4), "new", TabError::kOutOfRange, {"Tab0", "Tab1", "Tab2"}},
      {"-1 is out of range", TabArg(-1), "new", TabError::kOutOfRange, {"Tab0", "Tab1", "Tab2"}},
      {"not numeric", TabArg("x"), "new", TabError::kInvalidArgument, {"Tab0", "Tab1", "Tab2"}},
      {"duplicate key in other capitals",
       std::nullopt,
       "K1",
       TabError::kDuplicateKey,
       {"Tab0", "Tab1", "Tab2"}},
  };
  for (const Case& c : cases) {
    // A new strip for each case, as a successful Add would shift the positions and take the key
    // "new" for the cases after it.
    StripFixture f;
    f.AddTabs(3);
    auto page = f.NewPage();
    // Index of the first log line Add will write; the lines before it come from the three tabs
    // added earlier.
    const auto before = f.host.log.size();
    // The inner expectation is reached only if Add returns; when it raises, the error number is
    // what gets checked.
    const int error =
        ErrorNumberOf([&] { EXPECT_TRUE(f.strip->TabItems().Add("New", page, c.key, c.index)); });
    EXPECT_EQ(error, c.error) << c.what;
    // Comparing the whole list after a failure as well shows that a refused tab leaves neither an
    // entry nor a changed order.
    std::vector<std::string> captions;
    for (const auto& item : f.strip->TabItems().Items()) captions.push_back(item->Caption());
    EXPECT_EQ(captions, c.captions) << c.what;
    // The page is adopted before the position and key are checked.
    EXPECT_EQ(f.host.log[before], "Adopt " + std::to_string(page->window) + " in 0 0x0") << c.what;
    EXPECT_EQ(page->unloads, 0) << c.what;
  }
}

// Page and tab are linked both ways by Add: the page knows its strip and item, and the item keeps
// the window style found at that moment for a later release. A page's initialization must bear
// being called twice.
TEST(TabItemsAdd, InitializesThePageTwiceAndActivatesTheStrip) {
  StripFixture f;
  auto page = f.NewPage();
  f.strip->TabItems().Add("A", page, "a");
  EXPECT_EQ(page->initializeCalls, 2);
  EXPECT_EQ(page->owner, f.strip.get());
  EXPECT_EQ(page->item, f.strip->TabItems().Item(0));
  EXPECT_EQ(f.host.log.back(), "Activate 500");
  EXPECT_EQ(f.strip->TabItems().Item(0)->SavedStyle(), 0x00CF0000u);
}

// Asking comes before any work, so a refusal leaves log, paint count and selection as they were.
// This differs from a refused close by mouse, where the release still repaints. The handler gets
// the position, 1, although the caller passed a key.
TEST(TabItemsRemove, CancelledByTheHandlerLeavesEverything) {
  StripFixture f;
  f.AddTabs(3);
  f.Ready();
  f.strip->SetSelected(2);
  std::vector<std::int32_t> asked;
  f.strip->OnItemColose = [&](std::int32_t index, bool& cancel) {
    asked.push_back(index);
    cancel = true;
  };
  const auto logBefore = f.host.log;
  const int presents = f.host.presents;
  EXPECT_FALSE(f.strip->TabItems().Remove("k1"));
  EXPECT_EQ(asked, std::vector<std::int32_t>{1});
  EXPECT_EQ(f.strip->TabItems().Count(), 3);
  EXPECT_EQ(f.pages[1]->unloads, 0);
  EXPECT_EQ(f.host.log, logBefore);
  EXPECT_EQ(f.host.presents, presents);
  EXPECT_EQ(f.strip->Selected(), 2);
}

// The fixture's own list keeps the page alive after its tab is gone, which is why the unload count
// can still be read. A second removal of the same key returns false instead of raising, as Item
// would.
TEST(TabItemsRemove, UnloadsThePageOnlyWhenAsked) {
  for (bool unload : {true, false}) {
    StripFixture f;
    f.AddTabs(3);
    EXPECT_TRUE(f.strip->TabItems().Remove(1, unload));
    EXPECT_EQ(f.strip->TabItems().Count(), 2);
    EXPECT_EQ(f.pages[1]->unloads, unload ? 1 : 0);
    // A kept page stays a child of the container: nothing released it.
    EXPECT_EQ(Count(f.host.log, "MakeTopLevel"), 0);
    EXPECT_EQ(f.strip->TabItems().FindItem("k1"), -1);
    EXPECT_FALSE(f.strip->TabItems().Remove("k1"));
  }
}

// Clear returns false even though it empties the list, so its result is no sign of failure. The
// selection becomes 0 and not -1, and 108 is the flat width of a strip without tabs.
TEST(TabItemsClear, UnloadsEveryPageAndResetsTheSelection) {
  StripFixture f;
  f.AddTabs(3);
  f.Ready();
  f.strip->SetSelected(2);
  EXPECT_FALSE(f.strip->TabItems().Clear());
  EXPECT_EQ(f.strip->TabItems().Count(), 0);
  for (const auto& page : f.pages) EXPECT_EQ(page->unloads, 1);
  EXPECT_EQ(f.strip->Selected(), 0);
  EXPECT_EQ(f.strip->StandardWidth(), 108);
}

// The page gets back the style its window had when it was added, is centred without being
// unloaded, and then the parent form is repainted. As with Clear, false is returned although the
// tab was released.
TEST(TabItemsReleaseForm, MakesThePageAFreeWindowCentredOnTheScreen) {
  StripFixture f;
  f.AddTabs(2);
  // Must be set before Add, which reads and saves the style; a later change would not reach the
  // MakeTopLevel call.
  f.host.styles[13] = 0x16CF0000u;
  f.strip->TabItems().Add("Third", f.NewPage(), "k2");
  f.host.windowRects[13] = Rect{5, 5, 306, 206};  // 301 x 201: halves round to even
  f.host.log.clear();
  EXPECT_FALSE(f.strip->TabItems().ReleaseForm("k2"));
  EXPECT_EQ(f.strip->TabItems().Count(), 2);
  EXPECT_EQ(f.pages[2]->unloads, 0);
  // Left is (1280 - 301) / 2 = 489.5, rounded to 490, and top is (1024 - 201) / 2 = 411.5, rounded
  // to 412.
  const std::vector<std::string> expected{"MakeTopLevel 13 style " + std::to_string(0x16CF0000u),
                                          "MoveAndShow 13 490,412", "Invalidate 700"};
  EXPECT_EQ(f.host.log, expected);
}

// The monitor's origin is part of the sum. For the third case the left is -800 + 489.5 = -310.5,
// which goes to -310, and the top is 200 + 411.5 = 611.5, which goes to 612.
TEST(TabItemsReleaseForm, CentresThePageOnThePrimaryMonitorWhereverItLies) {
  struct Case {
    Rect screen;
    const char* move;
  } cases[] = {
      {{0, 0, 1280, 1024}, "MoveAndShow 13 490,412"},
      {{1280, 0, 2560, 1024}, "MoveAndShow 13 1770,412"},   // right of a second monitor
      {{-800, 200, 480, 1224}, "MoveAndShow 13 -310,612"},  // left of and below its origin
  };
  for (const Case& c : cases) {
    StripFixture f;
    f.AddTabs(2);
    f.strip->TabItems().Add("Third", f.NewPage(), "k2");
    f.host.windowRects[13] = Rect{5, 5, 306, 206};
    f.host.screen.screen = c.screen;
    f.host.log.clear();
    f.strip->TabItems().ReleaseForm("k2");
    EXPECT_EQ(Count(f.host.log, c.move), 1) << c.move;
  }
}

// An unknown key is ignored without an error, and releasing asks the same close handler as
// removing does. Either way no window call is made.
TEST(TabItemsReleaseForm, CancelledOrUnknownDoesNothing) {
  StripFixture f;
  f.AddTabs(2);
  f.host.log.clear();
  f.strip->TabItems().ReleaseForm("nope");
  f.strip->OnItemColose = [](std::int32_t, bool& cancel) { cancel = true; };
  f.strip->TabItems().ReleaseForm(0);
  EXPECT_TRUE(f.host.log.empty());
  EXPECT_EQ(f.strip->TabItems().Count(), 2);
}

// The parent is needed only for the repaint at the end; failing to find it must not keep the page
// from being moved and shown.
TEST(TabItemsReleaseForm, WithoutAParentFormNothingIsRepainted) {
  StripFixture f;
  f.AddTabs(1);
  f.host.parentFails = true;
  f.host.log.clear();
  f.strip->TabItems().ReleaseForm(0);
  EXPECT_EQ(Count(f.host.log, "Invalidate"), 0);
  EXPECT_EQ(Count(f.host.log, "MoveAndShow"), 1);
}

TEST(TabItem, SettingAFlagRepaintsButMovesNoTab) {
  StripFixture f(0, 600);
  f.AddTabs(3);
  f.Ready();
  auto item = f.strip->TabItems().Item(1);
  const int presents = f.host.presents;
  item->SetLockSize(true);
  EXPECT_EQ(f.host.presents, presents + 1);
  // 14 + 108 + 108 = 230. The strip has room to spare, so the standard width is capped at 108, the
  // same as a locked tab's width.
  EXPECT_EQ(f.strip->TabItems().Item(2)->Left(), 230);
  item->SetCaption("Renamed");
  item->SetHideButton(true);
  // Each setter paints on its own, so three changes cost three presents.
  EXPECT_EQ(f.host.presents, presents + 3);
}

// The value lives in a std::any, so it must be read back with exactly the type stored. For the
// shared pointer the addresses are compared: the item refers to the caller's object and holds no
// copy of the string.
TEST(TabItem, ItemDataKeepsValuesAndReferences) {
  CTabItem item;
  item.SetItemData(42);
  EXPECT_EQ(std::any_cast<int>(item.ItemData()), 42);
  auto shared = std::make_shared<std::string>("page data");
  item.SetItemData(shared);
  EXPECT_EQ(std::any_cast<std::shared_ptr<std::string>>(item.ItemData()).get(), shared.get());
}

// An item that still holds its page when it dies unloads it. The outer pointer keeps the page
// alive past the inner block so that the count can be read.
TEST(TabItem, DestroyedWithItsPageUnloadsIt) {
  auto page = std::make_shared<FakeTabForm>(5);
  {
    auto item = std::make_shared<CTabItem>();
    item->SetForm(page);
  }
  EXPECT_EQ(page->unloads, 1);
}

// A caller may hold an item longer than the strip. Destroying the strip has to clear the item's
// link to it, otherwise the next setter would try to repaint through a dangling pointer.
TEST(TabItem, OutlivingItsStripIsSafe) {
  std::shared_ptr<CTabItem> kept;
  {
    StripFixture f;
    f.AddTabs(1);
    kept = f.strip->TabItems().Item(0);
    f.strip.reset();
    // The strip is gone; the item no longer reaches it.
    kept->SetCaption("after");
    EXPECT_EQ(kept->Owner(), nullptr);
  }
  EXPECT_EQ(kept->Caption(), "after");
}

}  // namespace
}  // namespace brek::tabtest
