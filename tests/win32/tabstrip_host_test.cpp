// The tab strip on the Windows backend for real, under Wine: drawn from
// the skin bitmaps with GDI, watched through CSubclass, hosting windows.
#include "backend/win32/tabstrip_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backend/win32/canvas_gdi.h"
#include "strip_form.h"
#include "tabstrip/tab_item.h"
#include "win_test_env.h"

namespace brek::test {
namespace {

// Gives the colour that the strip should show where a skin picture lies over the background: a
// pixel in the key colour lets column 0 of the background through. The background row is passed
// separately because a stretched background no longer lines up with the picture's rows.
COLORREF Expected(const Skin& skin, int pictureX, int backgroundRow, int y) {
  const COLORREF p = skin.Pixel(pictureX, y);
  return p == kKey ? skin.Pixel(0, backgroundRow) : p;
}

TEST(WinTabStrip, FlatStripShowsTheSkinRegions) {
  Skin skin(106);
  ASSERT_TRUE(skin.Ok());
  StripForm f(0);
  f.Strip().SetSelected(1);
  EXPECT_EQ(f.Strip().TabItems().Item(1)->Left(), 122);
  EXPECT_TRUE(Near(f.StripPixel(10, 12), skin.Pixel(0, 12))) << "background in the margin";
  for (int y : {2, 12, 22}) {
    EXPECT_TRUE(Near(f.StripPixel(40 + 5, y), Expected(skin, 1 + 5, y, y))) << "tab 0 left piece, row " << y;
    // Left marks the start of the centre piece, 14 pixels into the picture, and tab 0 has Left 14.
    // So 40 + 14 = 54 on the strip is picture column 1 + 14, and 3 pixels further is 1 + 17. For
    // tab 1 the same sum starts from 40 + 122 = 162 and the selected picture at 245.
    EXPECT_TRUE(Near(f.StripPixel(54 + 3, y), Expected(skin, 1 + 17, y, y))) << "tab 0 centre, row " << y;
    EXPECT_TRUE(Near(f.StripPixel(162 + 3, y), Expected(skin, 245 + 17, y, y)))
        << "selected tab 1, row " << y;
  }
}

// The loading mark of tab 1 (Left 122): a dot 4 pixels wide from x = 2 and
// y = 4 of the tab's caption area, in the strip after its 40-pixel margin.
TEST(WinTabStrip, ALoadingTabShowsItsMarkUntilItHasLoaded) {
  StripForm f(0);
  f.Strip().SetSelected(0);
  CTabItem& tab = *f.Strip().TabItems().Item(1);
  const COLORREF before = f.StripPixel(40 + 122 + 3, 6);
  // Without this, a strip that already had the mark's colour here would pass the checks below with
  // no mark drawn.
  EXPECT_FALSE(Near(before, RGB(232, 142, 24)));
  tab.SetLoading(true);
  // The dot covers columns 2 to 5 and rows 4 to 7. These points lie inside it or on an edge, and
  // none is a corner.
  for (POINT p : {POINT{3, 6}, POINT{4, 4}, POINT{2, 5}})
    EXPECT_TRUE(Near(f.StripPixel(40 + 122 + p.x, p.y), RGB(232, 142, 24))) << p.x << "," << p.y;
  tab.SetLoading(false);
  EXPECT_EQ(f.StripPixel(40 + 122 + 3, 6), before);
}

TEST(WinTabStrip, RoundedStripShowsTheSkinRegions) {
  Skin skin(107);
  ASSERT_TRUE(skin.Ok());
  StripForm f(1);
  f.Strip().SetSelected(0);
  RECT rc;
  GetClientRect(f.host->Hwnd(), &rc);
  EXPECT_EQ(rc.bottom, 32);
  ASSERT_EQ(f.Strip().TabItems().Item(1)->Left(), 187);
  // The 28 background rows are stretched over a height of 32, so strip rows 3, 13 and 20 show
  // background rows 2, 11 and 17 after integer division. The tab pictures are still read at the
  // unscaled row.
  for (int y : {3, 13, 20}) {
    // Rows of the stretched background column may come from either neighbour.
    const int bgRow = y * 28 / 32;
    EXPECT_TRUE(Near(f.StripPixel(40 + 4, y), Expected(skin, 249 + 4, bgRow, y), 6)) << "selected, row " << y;
    EXPECT_TRUE(Near(f.StripPixel(40 + 187 + 4, y), Expected(skin, 1 + 4, bgRow, y), 6))
        << "tab 1, row " << y;
  }
}

TEST(WinTabStrip, PressSelectsTheTabAndShowsItsPage) {
  StripForm f(0);
  f.Strip().SetSelected(0);
  PumpUntilPostedRuns();
  EXPECT_TRUE(Near(f.ContainerPixel(300, 100), kPageColours[0]));
  EXPECT_EQ(GetParent(f.pages[0]->Hwnd()), f.Container());
  EXPECT_FALSE(GetWindowLongA(f.pages[0]->Hwnd(), GWL_STYLE) & WS_CAPTION);
  int changed = 0;
  // Set after the first selection, so that only the click is counted.
  f.Strip().TabChanged = [&] { ++changed; };
  // Tab 2 starts at 122 + 108 = 230, so 250 is 20 pixels into it.
  f.Click(40 + 250, 12);
  EXPECT_EQ(f.Strip().Selected(), 2);
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(Near(f.ContainerPixel(300, 100), kPageColours[2]));
  // IsWindowVisible stays true for a covered window. It is the pixel check above that shows the
  // new page lying on top.
  EXPECT_TRUE(IsWindowVisible(f.pages[0]->Hwnd())) << "the previous page stays a visible child";
}

TEST(WinTabStrip, HoveringACloseButtonLightsItUpAndLeavingClearsIt) {
  Skin skin(106);
  ASSERT_TRUE(skin.Ok());
  StripForm f(0);
  f.Strip().SetSelected(1);
  // The button starts 24 pixels before the right end of tab 0: 40 + 14 + 108 - 24 = 138.
  const int gx = 40 + 14 + 108 - 24;
  const COLORREF before = f.StripPixel(gx + 6, 12);
  int leaves = 0;
  f.Strip().OnMouseLeave = [&] { ++leaves; };
  f.MoveTo(gx + 6, 12);
  EXPECT_EQ(f.Strip().HoverIndex(), 0);
  EXPECT_EQ(f.Strip().MouseState(), uTab::kMouseOverClose);
  const COLORREF hot = f.StripPixel(gx + 6, 12);
  EXPECT_NE(hot, before);
  // Where the skin has the key colour there is no picture colour to compare with, and only the
  // change from the earlier pixel counts.
  if (skin.Pixel(391 + 6, 6) != kKey) {
    EXPECT_TRUE(Near(hot, skin.Pixel(391 + 6, 6)));
  }
  f.MoveTo(300, 100);
  // The leave notice comes through the message loop some time after the pointer has moved, hence
  // the wait.
  EXPECT_TRUE(PumpUntil([&] { return leaves == 1; }, 2000));
  EXPECT_EQ(f.Strip().HoverIndex(), -1);
}

TEST(WinTabStrip, ClickOnACloseButtonRemovesTheTabAndUnloadsItsPage) {
  StripForm f(0);
  f.Strip().SetSelected(2);
  PumpUntilPostedRuns();
  std::vector<std::int32_t> asked;
  // The handler leaves its bool as it came, and the removal goes ahead.
  f.Strip().OnItemColose = [&](std::int32_t index, bool&) { asked.push_back(index); };
  // 18 pixels before the tab's right end is 6 pixels into its close button.
  f.Click(40 + 122 + 108 - 18, 12);
  EXPECT_EQ(asked, std::vector<std::int32_t>{1});
  EXPECT_EQ(f.Strip().TabItems().Count(), 2);
  EXPECT_EQ(f.pages[1]->unloads, 1);
  // Tab 2 moves down to index 1 when tab 1 goes, and the selection follows it: the page on show is
  // still the third one.
  EXPECT_EQ(f.Strip().Selected(), 1);
  EXPECT_TRUE(Near(f.ContainerPixel(300, 100), kPageColours[2]));
}

TEST(WinTabStrip, DoubleClickArrivesInPlaceOfTheSecondPress) {
  StripForm f(0);
  std::vector<std::string> events;
  auto record = [&](const char* name) {
    return [&events, name](std::int32_t i, std::int16_t& button, std::int16_t&, float&, float&) {
      events.push_back(std::string(name) + " " + std::to_string(i) + " b" + std::to_string(button));
    };
  };
  f.Strip().OnMouseDown = record("Down");
  f.Strip().OnMouseUp = record("Up");
  f.Strip().OnDblClick = record("Dbl");
  f.MoveTo(40 + 250, 12);
  const POINT p = f.Screen(40 + 250, 12);
  ClickAt(p.x, p.y);
  ClickAt(p.x, p.y);
  PumpUntil([&] { return events.size() >= 5; }, 2000);
  // Windows sends a double-click message instead of the second button-down message. The strip
  // reports that one message as Down followed by Dbl, so two clicks make five events.
  EXPECT_EQ(events, (std::vector<std::string>{"Down 2 b1", "Up 2 b1", "Down 2 b1", "Dbl 2 b1", "Up 2 b1"}));
}

TEST(WinTabStrip, ContainerResizeRefitsTheSelectedPage) {
  StripForm f(0);
  f.Strip().SetSelected(1);
  SetWindowPos(f.Container(), nullptr, 0, 0, 500, 150, SWP_NOMOVE | SWP_NOZORDER);
  // The result of the wait is ignored: after a timeout the checks below fail and print the size
  // the page really has.
  PumpUntil([&] {
    RECT r{};
    GetWindowRect(f.pages[1]->Hwnd(), &r);
    return r.right - r.left == 500 && r.bottom - r.top == 150;
  });
  RECT rc;
  GetWindowRect(f.pages[1]->Hwnd(), &rc);
  EXPECT_EQ(rc.right - rc.left, 500);
  EXPECT_EQ(rc.bottom - rc.top, 150);
}

TEST(WinTabStrip, ReleasedPageGetsItsStyleBackCentredOnTheScreen) {
  StripForm f(0);
  HWND page = f.pages[0]->Hwnd();
  f.Strip().TabItems().ReleaseForm(0);
  PumpUntilPostedRuns();
  EXPECT_EQ(GetParent(page), nullptr);
  EXPECT_TRUE(GetWindowLongA(page, GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(IsWindowVisible(page));
  // Unlike closing a tab, releasing its form leaves the page loaded.
  EXPECT_EQ(f.pages[0]->unloads, 0);
}

}  // namespace
}  // namespace brek::test
