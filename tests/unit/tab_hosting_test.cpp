// Page hosting: adoption, showing the selected page, the selection after
// removals, the container and the persisted properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_tab_host.h"
#include "fakes/recorded_failures.h"
#include "tabstrip/tab_error.h"
#include "tabstrip/tab_item.h"

namespace brek::tabtest {
namespace {

using Log = std::vector<std::string>;

TEST(TabHosting, AddingAdoptsThePageTwiceAndKeepsItHidden) {
  StripFixture f;
  f.strip->SethContainerWnd(StripFixture::kContainer);
  f.strip->LockReDraw(false);
  f.AddTabs(1);
  EXPECT_EQ(f.strip->Selected(), 0);
  // No ShowOnTop appears among these calls, although Selected is already 0.
  EXPECT_EQ(f.host.log, (Log{"Adopt 11 in 900 640x480", "Adopt 11 in 900 640x480", "Activate 500"}));
  // The first tab is selected but its page shows only when Selected is set.
  f.host.log.clear();
  f.strip->SetSelected(0);
  EXPECT_EQ(f.host.log, Log{"ShowOnTop 11 640x480"});
}

TEST(TabHosting, AddingASecondPageRefitsTheSelectedOne) {
  StripFixture f;
  f.AddTabs(1);
  f.Ready();
  f.strip->SetSelected(0);
  f.host.log.clear();
  f.AddTabs(1);
  // The item's Form assignment adopts the new page and refits the selection.
  EXPECT_EQ(f.host.log, (Log{"Adopt 12 in 900 640x480", "ShowOnTop 11 640x480", "Adopt 12 in 900 640x480",
                             "Activate 500"}));
  EXPECT_EQ(f.strip->Selected(), 0);
}

TEST(TabHosting, WithoutAContainerNothingIsShown) {
  StripFixture f;
  // Ready is left out on purpose here: in the other tests it is what gives the strip container
  // 900, and without one neither a selection nor a size change reaches the host.
  f.AddTabs(2);
  f.host.log.clear();
  f.strip->SetSelected(1);
  f.strip->OnContainerSized();
  EXPECT_TRUE(f.host.log.empty());
}

TEST(TabHosting, SelectionAfterRemoval) {
  // The four pages have the handles 11 to 14. With tab 2 selected, page 13 is shown; removing tab
  // 0 moves it to index 1, so the selection must drop by one to stay on the same page. Even a
  // removal to the right, which changes no index, shows the selected page once more.
  struct Case {
    const char* what;
    std::int32_t selected, removed;
    std::int32_t expected;
    WindowHandle shown;  // page shown afterwards
  } cases[] = {
      {"removing the selected tab selects tab 0", 2, 2, 0, 11},
      {"removing a tab left of the selection keeps its page", 2, 0, 1, 13},
      {"removing a tab right of the selection", 0, 2, 0, 11},
  };
  for (const Case& c : cases) {
    StripFixture f;
    f.AddTabs(4);
    f.Ready();
    f.strip->SetSelected(c.selected);
    f.host.log.clear();
    f.strip->TabItems().Remove(c.removed);
    EXPECT_EQ(f.strip->Selected(), c.expected) << c.what;
    EXPECT_EQ(f.host.log, Log{"ShowOnTop " + std::to_string(c.shown) + " 640x480"}) << c.what;
  }
}

TEST(TabHosting, ContainerSizeChangesRefitTheSelectedPage) {
  StripFixture f;
  f.AddTabs(2);
  f.Ready();
  f.strip->SetSelected(1);
  // The new size has to be in the fake before OnContainerSized, which carries no size of its own.
  f.host.clientSizes[StripFixture::kContainer] = {800, 600};
  f.host.log.clear();
  f.strip->OnContainerSized();
  EXPECT_EQ(f.host.log, Log{"ShowOnTop 12 800x600"});
}

TEST(TabHosting, EveryContainerWrittenStaysWatched) {
  StripFixture f;
  f.strip->SethContainerWnd(900);
  f.strip->SethContainerWnd(901);
  // Writing a second container does not end the watch on the first, though only the latest is
  // reported as current.
  EXPECT_EQ(f.host.watchedContainers, (std::vector<WindowHandle>{900, 901}));
  EXPECT_EQ(f.strip->hContainerWnd(), 901u);
}

TEST(TabHosting, RefreshPageReloadsTheSelectedPage) {
  StripFixture f;
  f.AddTabs(3);
  f.Ready();
  f.strip->SetSelected(2);
  f.strip->RefreshPage();
  EXPECT_EQ(f.pages[2]->refreshes, 1);
  EXPECT_EQ(f.pages[0]->refreshes, 0);
  f.strip->SetSelected(-1);
  try {
    f.strip->RefreshPage();
    // FAIL returns from the test without throwing, so the handler below sees only an error raised
    // by RefreshPage.
    FAIL() << "no error without a selection";
  } catch (const TabError& e) {
    EXPECT_EQ(e.Number(), TabError::kNoObject);
  }
}

TEST(TabHosting, SetItemCaptionRenamesAndRepaints) {
  StripFixture f;
  f.AddTabs(2);
  f.Ready();
  // Counted after the set-up, which may present as well, so that the rename alone must account for
  // exactly one more.
  const int presents = f.host.presents;
  f.strip->SetItemCaption(1, "Renamed");
  EXPECT_EQ(f.strip->TabItems().Item(1)->Caption(), "Renamed");
  EXPECT_EQ(f.host.presents, presents + 1);
}

TEST(TabHosting, ParentFormFailureGivesZero) {
  StripFixture f;
  EXPECT_EQ(f.strip->hParent(), 700u);
  f.host.parentFails = true;
  // Must exist before the failing call, as it collects what is logged. The failure ends there: the
  // caller gets 0 and no exception.
  const test::RecordedFailures log;
  EXPECT_EQ(f.strip->hParent(), 0u);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"uTab.hParent: no parent"}));
}

TEST(TabProperties, ReadInOrderWithTheCurrentValuesAsDefaults) {
  StripFixture f;
  // TabLeftSize is left out of the bag on purpose, so reading it must leave the strip's current 40
  // in place.
  plat::PropertyBag bag;
  bag.WriteProperty("TabStyle", std::int32_t{1}, std::int32_t{0});
  bag.WriteProperty("TabRightSize", std::int32_t{30}, std::int32_t{0});
  f.strip->ReadProperties(bag);
  EXPECT_EQ(bag.ReadLog(), (std::vector<std::string>{"TabStyle", "TabLeftSize", "TabRightSize"}));
  EXPECT_EQ(f.strip->TabStyle(), 1);
  EXPECT_EQ(f.strip->TabLeftSize(), 40);
  EXPECT_EQ(f.strip->TabRightSize(), 30);
  EXPECT_TRUE(f.host.ownWindowWatched);
  // The new style takes effect at the next resize.
  f.strip->OnResize();
  // Style 1 makes the strip 32 high; a strip with the default style gets 25, as the last test in
  // this group shows.
  EXPECT_EQ(f.host.stripHeight, 32);
}

TEST(TabProperties, DesignModeDoesNotWatchTheWindow) {
  StripFixture f;
  f.host.runMode = false;
  f.strip->ReadProperties(plat::PropertyBag{});
  EXPECT_FALSE(f.host.ownWindowWatched);
}

TEST(TabProperties, AllThreeAreWrittenEvenAtTheirDefaults) {
  StripFixture f;
  plat::PropertyBag bag;
  f.strip->WriteProperties(bag);
  const auto& entries = bag.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, "TabStyle");
  EXPECT_EQ(std::get<std::int32_t>(entries[0].second), 0);
  EXPECT_EQ(entries[1].first, "TabLeftSize");
  EXPECT_EQ(std::get<std::int32_t>(entries[1].second), 40);
  EXPECT_EQ(entries[2].first, "TabRightSize");
  EXPECT_EQ(std::get<std::int32_t>(entries[2].second), 0);
}

TEST(TabLifecycle, SkinsAreLoadedAtCreationAndMissingOnesDrawNoTabs) {
  FakeTabHost host;
  // Cleared before the strip is constructed, because the constructor is what loads the skins. Both
  // numbers are still asked for, and finding nothing must not stop the strip.
  host.graphics.bitmaps.clear();
  uTab strip(host);
  host.strip = &strip;
  EXPECT_EQ(host.graphics.loaded, (std::vector<int>{106, 107}));
  strip.OnResize();
  auto page = std::make_shared<FakeTabForm>(1);
  strip.TabItems().Add("A", page, "a");
  strip.LockReDraw(false);
  // Captions still draw; no skin picture does.
  for (const auto& op : host.graphics.Newest(0).OpsOf(CanvasOp::Kind::Blit)) EXPECT_EQ(op.source, "buffer1");
  EXPECT_FALSE(host.graphics.Newest(0).OpsOf(CanvasOp::Kind::Text).empty());
  // The item was given the page as a shared_ptr, so a page that kept its item could leave the two
  // holding each other alive after the test.
  page->item.reset();
}

TEST(TabLifecycle, ResizeStepsRunEvenWhenBuffersCannotBeMade) {
  // Making a buffer throws, while the two loaders merely return null, so the strip can be
  // constructed and the failure comes only when it needs a buffer.
  struct FailingGraphics final : plat::Graphics {
    std::unique_ptr<plat::Canvas> CreateBuffer(Size) override {
      throw std::runtime_error("CreateCompatibleBitmap调用失败");
    }
    std::unique_ptr<plat::Image> LoadBitmapResource(int) override { return nullptr; }
    std::unique_ptr<plat::Image> LoadPngResource(int) override { return nullptr; }
  };
  struct Host : FakeTabHost {
    FailingGraphics failing;
    plat::Graphics& Graphics() override { return failing; }
  } host;
  uTab strip(host);
  strip.LockReDraw(false);
  EXPECT_NO_THROW(strip.OnResize());
  // The height is still set although no buffer could be made: the exception is kept inside
  // OnResize and the other steps go on, leaving the composite buffer null.
  EXPECT_EQ(host.stripHeight, 25);
  EXPECT_EQ(strip.CompositeBuffer(), nullptr);
}

}  // namespace
}  // namespace brek::tabtest
