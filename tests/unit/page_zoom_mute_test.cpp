// The main window's zoom keys and wheel act on the current tab's page and
// are remembered per host; hiding the window silences every page.
#include <gtest/gtest.h>

#include "fakes/fake_around.h"
#include "fakes/fake_main_parts.h"
#include "fakes/test_files.h"
#include "mainwindow/web_main_frm.h"
#include "mainwindow/web_url.h"
#include "tabstrip/tab_item.h"

namespace brek {
namespace {

constexpr char kGame[] = "http://127.0.0.1:18732/game/?account=a";
constexpr char kOther[] = "http://other.example:8080/game/";

// The constructor calls Start once, and a test may call it again to play the next run of the
// program: the new window gets the same fakes and the same settings file, so whatever the earlier
// one saved is there to load.
class PageZoomAndSilence : public ::testing::Test {
 protected:
  PageZoomAndSilence() { Start(); }
  void Start() {
    MainWindowHooks hooks = f.Hooks();
    hooks.settingsFile = dir.File("settings.ini");
    main = std::make_unique<WebMainFrm>(f.Ports(), hooks);
    main->Load();
  }
  CTabItems& Items() { return main->WebuTab()->TabItems(); }
  std::shared_ptr<WebUrl> Page(int i) { return std::static_pointer_cast<WebUrl>(Items().Item(i)->Form()); }
  test::FakeBrowser& Browser(int i) { return *static_cast<test::FakeBrowser*>(Page(i)->wb()); }
  bool Ctrl(int vk) { return keys.PressChord(plat::kModControl, vk); }

  // main is declared last so that it is destroyed first, while the fakes and the folder it uses
  // still exist. files and keys are references into f and must come after it.
  test::TempDir dir;
  test::MainFixture f;
  test::TestFiles& files = f.files;
  test::FakeHotKeys& keys = f.hotKeys;
  std::unique_ptr<WebMainFrm> main;
};

TEST_F(PageZoomAndSilence, TheZoomKeysAndTheWheelZoomTheCurrentTabOnly) {
  main->SetURL(kGame);
  main->SetURL(kOther);  // selected
  // The steps build on each other from 100, so their order matters: up to 110 and 125, two notches
  // through 150 to 175, back down to 150 and 125, one notch to 110, then a reset to 100.
  struct Step {
    int key;  // 0: the wheel
    int notches;
    int level;
  } steps[] = {
      {plat::kVkOemPlus, 0, 110},  {plat::kVkAdd, 0, 125},      {0, 2, 175},
      {plat::kVkOemMinus, 0, 150}, {plat::kVkSubtract, 0, 125}, {0, -1, 110},
      {plat::kVk0, 0, 100},        {plat::kVkOemMinus, 0, 90},  {plat::kVkNumpad0, 0, 100},
  };
  for (const Step& s : steps) {
    if (s.key)
      ASSERT_TRUE(Ctrl(s.key)) << s.key;
    else
      ASSERT_TRUE(keys.TurnWheel(s.notches));
    EXPECT_EQ(Browser(1).zoom, s.level) << s.key << " " << s.notches;
    EXPECT_EQ(Page(1)->Zoom(), s.level);
  }
  EXPECT_EQ(Browser(0).zoom, 100) << "the other tab keeps its size";
  // The limits hold however far the wheel turns.
  keys.TurnWheel(40);
  EXPECT_EQ(Browser(1).zoom, kZoomMax);
  keys.TurnWheel(-40);
  EXPECT_EQ(Browser(1).zoom, kZoomMin);
}

TEST_F(PageZoomAndSilence, TheTabKeysSelectATabAndItsPageGetsTheFocus) {
  main->SetURL(kGame);
  main->SetURL(kOther);
  main->SetURL("http://127.0.0.1:18732/game/?account=c");  // selected
  const int before = Browser(0).focused;
  // Tab 2 is the last of three, so going forward wraps to 0 and going back from 0 wraps to 2. The
  // digit counts from one: Ctrl+2 selects index 1.
  ASSERT_TRUE(keys.PressKey(plat::kModControl, plat::kVkTab));
  EXPECT_EQ(main->WebuTab()->Selected(), 0) << "wrapped round";
  EXPECT_GT(Browser(0).focused, before);
  ASSERT_TRUE(keys.PressKey(plat::kModControl | plat::kModShift, plat::kVkTab));
  EXPECT_EQ(main->WebuTab()->Selected(), 2);
  ASSERT_TRUE(keys.PressKey(plat::kModControl, '2'));
  EXPECT_EQ(main->WebuTab()->Selected(), 1);
  EXPECT_GT(Browser(1).focused, 0);
  EXPECT_FALSE(keys.PressKey(0, plat::kVkTab)) << "Tab alone is the page's";
  main->Unload();
  EXPECT_FALSE(keys.PressKey(plat::kModControl, plat::kVkTab)) << "the keys go with the window";
}

TEST_F(PageZoomAndSilence, TheLevelIsRememberedForTheHostAndReturnsInTheNextRun) {
  main->SetURL(kGame);
  Ctrl(plat::kVkOemPlus);
  Ctrl(plat::kVkOemPlus);
  // Two presses take 100 through 110 to 125. The file is read before Unload, so the level has to
  // be saved when it changes and not when the window closes.
  EXPECT_EQ(dir.Read("settings.ini"), FormatZoomFile({{"127.0.0.1:18732", 125}}));
  main->Unload();
  EXPECT_FALSE(Ctrl(plat::kVkOemPlus)) << "the keys go with the window";
  Start();
  main->SetURL("http://127.0.0.1:18732/game/?account=b");  // another account, the same host
  EXPECT_EQ(Browser(0).zoom, 125);
  main->SetURL(kOther);
  EXPECT_EQ(Browser(1).zoom, 100);
}

TEST_F(PageZoomAndSilence, APageThatGoesToAnotherHostTakesThatHostsLevel) {
  {
    // The window from the constructor was loaded before this entry existed, so the file is written
    // first and a second window is started on it.
    ZoomSettings s(files, f.app, dir.File("settings.ini"));
    s.Remember(kOther, 67);
  }
  Start();
  main->SetURL(kGame);
  ASSERT_EQ(Browser(0).zoom, 100);
  Browser(0).events->DocumentComplete("about:blank", true);  // keeps the level
  EXPECT_EQ(Browser(0).zoom, 100);
  Browser(0).events->DocumentComplete(kOther, false);  // a frame is not the page
  EXPECT_EQ(Browser(0).zoom, 100);
  Browser(0).events->DocumentComplete(kOther, true);
  EXPECT_EQ(Browser(0).zoom, 67);
  // The change is remembered for the host the page is on now.
  Ctrl(plat::kVkOemPlus);
  // One step up from 67 is 75. The file must equal this single entry, so showing the first host at
  // 100 has stored nothing for it.
  EXPECT_EQ(dir.Read("settings.ini"), FormatZoomFile({{"other.example:8080", 75}}));
}

TEST_F(PageZoomAndSilence, HidingSilencesEveryPageAndShowingRestoresThem) {
  main->SetURL(kGame);
  main->SetURL(kOther);
  main->Show();
  ASSERT_TRUE(main->PlatformForm()->IsVisible());
  EXPECT_FALSE(Browser(0).muted);
  main->ToggleVisible();
  EXPECT_FALSE(main->PlatformForm()->IsVisible());
  EXPECT_TRUE(main->PagesMuted());
  EXPECT_TRUE(Browser(0).muted);
  EXPECT_TRUE(Browser(1).muted);
  // A tab opened while hidden (a link command) is silent as well.
  main->OpenGameTab("http://127.0.0.1:18732/game/?account=c");
  EXPECT_TRUE(Browser(2).muted);
  main->ToggleVisible();
  EXPECT_TRUE(main->PlatformForm()->IsVisible());
  // Tab 2 was opened while the window was hidden, so restoring must reach it too and not just the
  // pages that hiding had muted.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Browser(i).muted) << i;
  // A login shows the hidden window too: its sound comes back with it.
  main->ToggleVisible();
  main->Show();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Browser(i).muted) << i;
  EXPECT_FALSE(main->PagesMuted());
}

}  // namespace
}  // namespace brek
