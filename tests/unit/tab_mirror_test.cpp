// What assistive technologies are told when a strip's tabs change: the
// comparison both backends raise their events from.
#include "tabstrip/tab_mirror.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tabstrip/tab_item.h"

namespace brek {
namespace {

using Indices = std::vector<std::int32_t>;

// Tabs named by a letter; a caption is the letter unless renamed.
class Tabs {
 public:
  // Gets or makes one tab per letter: the same letter gives the same CTabItem object in later
  // lists, so the mirror can tell a tab that stayed from a new one even after its caption changed.
  std::vector<std::shared_ptr<CTabItem>> List(const std::string& letters) {
    std::vector<std::shared_ptr<CTabItem>> list;
    for (char c : letters) {
      std::shared_ptr<CTabItem>& item = m_items[c];
      if (!item) {
        item = std::make_shared<CTabItem>();
        item->SetCaption(std::string(1, c));
      }
      list.push_back(item);
    }
    return list;
  }
  void Rename(char c, const std::string& caption) { m_items.at(c)->SetCaption(caption); }
  // Drops the map's share only. The lists passed to Follow are temporaries, so by then the tab
  // lives on only if something else still shares it.
  void Free(char c) { m_items.erase(c); }

 private:
  std::map<char, std::shared_ptr<CTabItem>> m_items;
};

// One mirror runs through all rows, so each row is compared with the one before and their order
// matters. Removed indices are places in the old list, highest first; added ones are places in the
// new list. From "ac" to "dace", d and e are added at 0 and 3, and unselected is 1, where the
// formerly selected a stands now. It is -1 when that tab has gone or was itself moved.
TEST(TabMirror, TellsWhatChangedSinceTheLastTime) {
  struct Step {
    const char* what;
    const char* tabs;
    std::int32_t selected;
    Indices removed, added, renamed;
    bool selectionChanged;
    std::int32_t unselected;
  } steps[] = {
      {"three tabs come, the first selected", "abc", 0, {}, {0, 1, 2}, {}, true, -1},
      {"nothing changed", "abc", 0, {}, {}, {}, false, -1},
      {"a tab in the middle goes", "ac", 0, {1}, {}, {}, false, -1},
      {"one added at the front, one at the end, the new first selected", "dace", 0, {}, {0, 3}, {}, true, 1},
      {"the selection moves to the last", "dace", 3, {}, {}, {}, true, 0},
      {"the selected tab goes", "dac", 2, {3}, {}, {}, true, -1},
      {"the selection stays with its tab when one before it goes", "ac", 1, {0}, {}, {}, false, -1},
      {"a tab moves before another: removed and added again", "ca", 0, {1}, {0}, {}, true, -1},
      {"no selection", "ca", -1, {}, {}, {}, true, 0},
      {"a selection beyond the tabs is none", "ca", 5, {}, {}, {}, false, -1},
      {"all go, the last first", "", -1, {1, 0}, {}, {}, false, -1},
  };
  Tabs tabs;
  TabMirror mirror;
  for (const Step& s : steps) {
    const TabChanges c = mirror.Follow(tabs.List(s.tabs), s.selected);
    EXPECT_EQ(c.removed, s.removed) << s.what;
    EXPECT_EQ(c.added, s.added) << s.what;
    EXPECT_EQ(c.renamed, s.renamed) << s.what;
    EXPECT_EQ(c.selectionChanged, s.selectionChanged) << s.what;
    EXPECT_EQ(c.unselected, s.unselected) << s.what;
    // An index outside the list is expected back as -1: 5 with the two tabs "ca" counts as no
    // selection, so the row after "no selection" reports no change.
    EXPECT_EQ(c.selected,
              s.selected >= 0 && s.selected < static_cast<int>(std::string(s.tabs).size()) ? s.selected : -1)
        << s.what;
    EXPECT_EQ(mirror.Count(), static_cast<int>(std::string(s.tabs).size())) << s.what;
  }
}

// In one step x takes the place of a, and c gets a new caption. Only c is reported as renamed, at
// its place 2 in the new list; x is reported as added and its caption is not told separately.
TEST(TabMirror, ARenamedTabIsToldByItsPlaceNowAndANewOneIsNot) {
  Tabs tabs;
  TabMirror mirror;
  mirror.Follow(tabs.List("abc"), 1);
  tabs.Rename('c', "Castle");
  tabs.Rename('a', "a");  // the same caption: no change
  TabChanges c = mirror.Follow(tabs.List("xbc"), 1);
  EXPECT_EQ(c.removed, Indices{0});
  EXPECT_EQ(c.added, Indices{0});
  EXPECT_EQ(c.renamed, Indices{2});
  EXPECT_TRUE(mirror.Follow(tabs.List("xbc"), 1).Empty()) << "the new caption is told now";
  tabs.Rename('b', "Bay");
  c = mirror.Follow(tabs.List("xbc"), 1);
  EXPECT_EQ(c.renamed, Indices{1});
  EXPECT_FALSE(c.selectionChanged);
}

TEST(TabMirror, ASelectedTabFreedMeanwhileStillCountsAsAChangeOfSelection) {
  Tabs tabs;
  TabMirror mirror;
  mirror.Follow(tabs.List("ab"), 1);
  // The tab goes before Follow runs, so the comparison has to notice the lost selection without
  // the old tab object. With no place left for it, unselected is -1.
  tabs.Free('b');
  const TabChanges c = mirror.Follow(tabs.List("a"), -1);
  EXPECT_EQ(c.removed, Indices{1});
  EXPECT_TRUE(c.selectionChanged);
  EXPECT_EQ(c.unselected, -1);
}

TEST(TabMirror, ForgettingRemovesEveryTabToldTheLastFirst) {
  Tabs tabs;
  TabMirror mirror;
  mirror.Follow(tabs.List("abc"), 2);
  const TabChanges c = mirror.Forget();
  EXPECT_EQ(c.removed, (Indices{2, 1, 0}));
  EXPECT_TRUE(c.selectionChanged);
  EXPECT_EQ(mirror.Count(), 0);
  // After Forget the mirror starts from nothing, so a and b are reported as added although they
  // were known before.
  EXPECT_EQ(mirror.Follow(tabs.List("ab"), -1).added, (Indices{0, 1}));
}

}  // namespace
}  // namespace brek
