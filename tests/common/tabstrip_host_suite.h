#pragma once
// The tab strip on a backend for real: drawn from the skin bitmaps, driven
// with the real pointer, hosting the backend's windows as pages. Shared by
// the Linux (GTK, Xvfb) and Windows (GDI, Wine) test programs; the including
// file defines the factories below.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tabstrip/tab_item.h"
#include "tabstrip/utab.h"

namespace brek::test {

// The page colours, 0xRRGGBB, of the three tabs the harness starts with.
constexpr unsigned kPageColours[] = {0xC03020, 0x20A040, 0x2040C0};

// One backend's window with the strip at the top (600 pixels wide) and a
// 600 x 200 container 40 pixels below its top, holding three tabs "Tab1".."Tab3"
// whose pages are windows painted in kPageColours. Pixels are 0xRRGGBB as
// the screen shows them; positions are the strip's own pixels.
class StripHarness {
 public:
  virtual ~StripHarness() = default;
  virtual uTab& Strip() = 0;
  virtual Size StripSize() = 0;
  virtual unsigned StripPixel(int x, int y) = 0;
  unsigned ContainerPixel(int x, int y) { return StripPixel(x, 40 + y); }
  virtual void MoveTo(int x, int y) = 0;
  virtual void Click(int x, int y) = 0;
  virtual void DoubleClick(int x, int y) = 0;
  // Lets everything the input and requests so far set off happen, the
  // window manager's part included, and the windows be drawn since: what has
  // not happened by then is not coming.
  virtual void CatchUp() = 0;
  virtual bool PumpUntil(const std::function<bool()>& done, int ms) = 0;
  virtual void ResizeContainer(int width, int height) = 0;

  virtual int Unloads(int page) = 0;
  virtual bool PageDestroyed(int page) = 0;
  // Hosted: a child of the container, without the frame of its own window.
  virtual bool PageHosted(int page) = 0;
  // Released: a window of its own again, with its frame.
  virtual bool PageOnItsOwn(int page) = 0;
  virtual bool PageVisible(int page) = 0;
  virtual Size PageSize(int page) = 0;
};

std::unique_ptr<StripHarness> MakeStripHarness(std::int32_t tabStyle);
// A skin bitmap the program carries, as a pixel reader (empty if it does not load).
std::function<unsigned(int x, int y)> LoadSkin(int bitmapId);
// The rounded skin's 28-row background column is stretched to the strip's
// 32 rows; which source row shows at row y depends on the backend's
// scaler, and so does how far a stretched pixel may be from its source.
int StretchedBackgroundRow(int y);
int StretchTolerance();

namespace tabstrip_suite {

constexpr unsigned kKey = 0xFF00FF;

inline bool Near(unsigned a, unsigned b, int tolerance = 2) {
  for (int shift = 0; shift <= 16; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance)
      return false;
  return true;
}

// What a tab picture pixel shows: the skin's pixel, or the background
// column where the skin is transparent.
inline unsigned Expected(const std::function<unsigned(int, int)>& skin, int pictureX, int backgroundRow,
                         int y) {
  const unsigned p = skin(pictureX, y);
  return p == kKey ? skin(0, backgroundRow) : p;
}

}  // namespace tabstrip_suite

using tabstrip_suite::Expected;
using tabstrip_suite::kKey;
using tabstrip_suite::Near;

TEST(TabStripHost, FlatStripShowsTheSkinRegions) {
  const auto skin = LoadSkin(106);
  ASSERT_TRUE(skin);
  auto w = MakeStripHarness(0);
  w->Strip().SetSelected(1);
  w->CatchUp();
  // Tabs of 108 at Left 14, 122, 230: strip x 54, 162, 270. The left piece
  // of each picture starts 14 pixels before, unstretched; the centre too
  // at this width.
  EXPECT_EQ(w->Strip().TabItems().Item(1)->Left(), 122);
  EXPECT_TRUE(Near(w->StripPixel(10, 12), skin(0, 12))) << "background in the margin";
  EXPECT_TRUE(Near(w->StripPixel(590, 3), skin(0, 3))) << "background right of the tabs";
  for (int y : {2, 12, 22}) {
    EXPECT_TRUE(Near(w->StripPixel(40 + 5, y), Expected(skin, 1 + 5, y, y))) << "tab 0 left piece, row " << y;
    EXPECT_TRUE(Near(w->StripPixel(54 + 3, y), Expected(skin, 1 + 17, y, y))) << "tab 0 centre, row " << y;
    EXPECT_TRUE(Near(w->StripPixel(162 + 3, y), Expected(skin, 245 + 17, y, y)))
        << "selected tab 1, row " << y;
  }
  // Close glyphs at Left + Width - 24, row 6: normal on tab 0, selected on tab 1.
  for (auto [x, glyph] : {std::pair{40 + 98, 379}, std::pair{40 + 206, 367}}) {
    for (auto [gx, gy] : {std::pair{6, 6}, std::pair{2, 2}}) {
      const unsigned s = skin(glyph + gx, gy);
      if (s != kKey) {
        EXPECT_TRUE(Near(w->StripPixel(x + gx, 6 + gy), s)) << "glyph " << glyph;
      }
    }
  }
}

TEST(TabStripHost, RoundedStripShowsTheSkinRegions) {
  const auto skin = LoadSkin(107);
  ASSERT_TRUE(skin);
  auto w = MakeStripHarness(1);
  w->Strip().SetSelected(0);
  w->CatchUp();
  EXPECT_EQ(w->StripSize(), (Size{600, 32}));
  // Three tabs of (600 - 40 - 15) / 3 = 181.67 -> 182 at Left 0, 187, 374.
  ASSERT_EQ(w->Strip().TabItems().Item(1)->Left(), 187);
  const int tolerance = StretchTolerance();
  for (int y : {3, 13, 20}) {
    const int bgRow = StretchedBackgroundRow(y);
    EXPECT_TRUE(Near(w->StripPixel(40 + 0 + 4, y), Expected(skin, 249 + 4, bgRow, y), tolerance))
        << "selected, row " << y;
    EXPECT_TRUE(Near(w->StripPixel(40 + 187 + 4, y), Expected(skin, 1 + 4, bgRow, y), tolerance))
        << "tab 1, row " << y;
  }
  // Rows 26..31 below the tabs show the background.
  EXPECT_TRUE(Near(w->StripPixel(100, 29), skin(0, StretchedBackgroundRow(29)), tolerance));
}

TEST(TabStripHost, PressSelectsTheTabAndShowsItsPage) {
  auto w = MakeStripHarness(0);
  w->Strip().SetSelected(0);
  w->CatchUp();
  EXPECT_TRUE(Near(w->ContainerPixel(300, 100), kPageColours[0]));
  EXPECT_TRUE(w->PageHosted(0));
  int changed = 0;
  w->Strip().TabChanged = [&] { ++changed; };
  w->Click(40 + 250, 12);  // tab 2, away from its close button
  EXPECT_EQ(w->Strip().Selected(), 2);
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(Near(w->ContainerPixel(300, 100), kPageColours[2]));
  EXPECT_TRUE(w->PageVisible(0)) << "the previous page stays a visible child under the new one";
  EXPECT_TRUE(w->PageHosted(0));
}

TEST(TabStripHost, HoveringACloseButtonLightsItUpAndLeavingClearsIt) {
  const auto skin = LoadSkin(106);
  ASSERT_TRUE(skin);
  auto w = MakeStripHarness(0);
  w->Strip().SetSelected(1);
  w->MoveTo(300, 60);                 // off the strip, over the container
  const int gx = 40 + 14 + 108 - 24;  // tab 0's glyph
  const unsigned before = w->StripPixel(gx + 6, 6 + 6);
  int leaves = 0;
  w->Strip().OnMouseLeave = [&] { ++leaves; };
  w->MoveTo(gx + 6, 12);
  EXPECT_EQ(w->Strip().HoverIndex(), 0);
  EXPECT_EQ(w->Strip().MouseState(), uTab::kMouseOverClose);
  const unsigned hot = w->StripPixel(gx + 6, 6 + 6);
  EXPECT_NE(hot, before);
  if (skin(391 + 6, 6) != kKey) {
    EXPECT_TRUE(Near(hot, skin(391 + 6, 6)));
  }
  w->MoveTo(300, 100);
  EXPECT_TRUE(w->PumpUntil([&] { return leaves == 1; }, 2000));
  EXPECT_EQ(w->Strip().HoverIndex(), -1);
}

TEST(TabStripHost, ClickOnACloseButtonRemovesTheTabAndUnloadsItsPage) {
  auto w = MakeStripHarness(0);
  w->Strip().SetSelected(2);
  w->CatchUp();
  std::vector<std::int32_t> asked;
  w->Strip().OnItemColose = [&](std::int32_t index, bool&) { asked.push_back(index); };
  w->Click(40 + 122 + 108 - 18, 12);  // tab 1's close button
  EXPECT_EQ(asked, std::vector<std::int32_t>{1});
  EXPECT_EQ(w->Strip().TabItems().Count(), 2);
  EXPECT_EQ(w->Unloads(1), 1);
  EXPECT_TRUE(w->PageDestroyed(1)) << "the page's window is destroyed with it";
  EXPECT_EQ(w->Strip().Selected(), 1) << "the selected tab moved down by one";
  EXPECT_TRUE(Near(w->ContainerPixel(300, 100), kPageColours[2]));
}

TEST(TabStripHost, DoubleClickArrivesInPlaceOfTheSecondPress) {
  auto w = MakeStripHarness(0);
  std::vector<std::string> events;
  auto record = [&](const char* name) {
    return [&events, name](std::int32_t i, std::int16_t& button, std::int16_t&, float&, float&) {
      events.push_back(std::string(name) + " " + std::to_string(i) + " b" + std::to_string(button));
    };
  };
  w->Strip().OnMouseDown = record("Down");
  w->Strip().OnMouseUp = record("Up");
  w->Strip().OnDblClick = record("Dbl");
  w->MoveTo(40 + 250, 12);
  w->DoubleClick(40 + 250, 12);
  w->PumpUntil([&] { return events.size() >= 5; }, 2000);
  // The double click replays the press it completes, then reports itself.
  EXPECT_EQ(events, (std::vector<std::string>{"Down 2 b1", "Up 2 b1", "Down 2 b1", "Dbl 2 b1", "Up 2 b1"}));
}

TEST(TabStripHost, ContainerResizeRefitsTheSelectedPage) {
  auto w = MakeStripHarness(0);
  w->Strip().SetSelected(1);
  w->CatchUp();
  w->ResizeContainer(500, 150);
  EXPECT_TRUE(w->PumpUntil(
      [&] {
        return w->PageSize(1) == Size{500, 150};
      },
      2000))
      << "page is " << w->PageSize(1).cx << " x " << w->PageSize(1).cy;
}

TEST(TabStripHost, ReleasedPageBecomesAWindowAgain) {
  auto w = MakeStripHarness(0);
  w->Strip().TabItems().ReleaseForm(0);
  w->CatchUp();
  EXPECT_EQ(w->Strip().TabItems().Count(), 2);
  EXPECT_TRUE(w->PageOnItsOwn(0));
  EXPECT_TRUE(w->PageVisible(0));
  EXPECT_EQ(w->Unloads(0), 0);
}

}  // namespace brek::test
