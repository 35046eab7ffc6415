// The strip's paint recipes through a recording canvas: skin regions,
// destination rectangles, captions, close glyphs and buffer composition.
#include "tabstrip/tab_paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "fakes/fake_tab_host.h"
#include "tabstrip/tab_item.h"

namespace brek::tabtest {
namespace {

// Prints position and size, not right and bottom, so expected strings can be checked against tab
// widths directly.
std::string R(const Rect& r) {
  std::ostringstream s;
  s << r.left << "," << r.top << "," << r.Width() << "x" << r.Height();
  return s.str();
}

// "bmp106 123,0,14x25 -> 216,0,14x25 key" or "TEXT 'Tab2' 230,0,70x25 w100 c0 centre".
std::string Describe(const CanvasOp& op) {
  std::ostringstream s;
  if (op.kind == CanvasOp::Kind::Blit) {
    s << op.source << " " << R(op.src) << " -> " << R(op.dst) << (op.key ? " key" : "");
  } else if (op.kind == CanvasOp::Kind::Text) {
    // The colour is printed in hex, and the stream is put back to decimal afterwards. Any text
    // without the end-ellipsis flag is described as "centre".
    s << "TEXT '" << op.text << "' " << R(op.dst) << " w" << op.font.weight << " c" << std::hex << op.color
      << std::dec << ((op.format & plat::kTextEndEllipsis) ? " ellipsis" : " centre");
  } else {
    s << "FILL " << R(op.dst);
  }
  return s.str();
}

std::vector<std::string> Describe(const std::vector<CanvasOp>& ops) {
  std::vector<std::string> out;
  out.reserve(ops.size());
  for (const auto& op : ops) out.push_back(Describe(op));
  return out;
}

// The live buffers: composite, background and item, made in that order.
struct Live {
  RecordingCanvas& composite;
  RecordingCanvas& background;
  RecordingCanvas& item;
};
// Newest(0) is the buffer made last, so the three are found by counting back from the item buffer.
// The references belong to the current set: after a resize makes new buffers, call this again. In
// the expected strings buffer0 is the composite, buffer1 the background and buffer2 the item
// buffer.
Live BuffersOf(FakeTabHost& host) {
  return Live{host.graphics.Newest(2), host.graphics.Newest(1), host.graphics.Newest(0)};
}

// Clears the recordings, draws the tab area once and returns the item
// buffer's calls.
std::vector<std::string> DrawTabArea(StripFixture& f) {
  // The background recording is left alone. The composite's is cleared but not returned, so a
  // caller can look afterwards at how this one drawing was composed.
  Live b = BuffersOf(f.host);
  b.item.ops.clear();
  b.composite.ops.clear();
  f.strip->DrawItems(false);
  return Describe(b.item.ops);
}

// Ready() is not called here, unlike in the drawing tests below, so the strip stays locked.
// Selecting, refreshing and hovering must then reach neither the buffers nor the window.
TEST(TabPaint, NothingIsDrawnWhileRedrawIsLocked) {
  StripFixture f(0, 600);
  f.AddTabs(3);
  f.strip->SetSelected(1);
  f.strip->refresh();
  f.strip->HandleMouseMove(0, 0, 100, 10);
  Live b = BuffersOf(f.host);
  EXPECT_TRUE(b.composite.ops.empty());
  EXPECT_TRUE(b.background.ops.empty());
  EXPECT_TRUE(b.item.ops.empty());
  EXPECT_TRUE(f.host.window.ops.empty());
  EXPECT_EQ(f.host.presents, 0);
  // The window still shows whatever the composite buffer holds.
  f.strip->PaintWindow(f.host.window);
  EXPECT_EQ(Describe(f.host.window.ops), std::vector<std::string>{"buffer0 0,0,600x25 -> 0,0,600x25"});
}

TEST(TabPaint, BuffersFollowTheStripAndItsMargins) {
  StripFixture flat(0, 600);
  // Sizes stand in the order composite, background, item. The item buffer is narrower because the
  // tab area starts 40 pixels in: 600 - 40 = 560. With a right margin of 11 the rounded strip
  // gives 711 - 40 - 11 = 660.
  const std::vector<Size> expectedFlat{{600, 25}, {600, 25}, {560, 25}};
  EXPECT_EQ(flat.host.graphics.sizes, expectedFlat);
  EXPECT_EQ(flat.host.stripHeight, 25);

  StripFixture rounded(1, 711);
  rounded.strip->SetTabRight(11);
  rounded.strip->OnResize();
  const std::vector<Size> expectedRounded{{711, 32}, {711, 32}, {660, 32}};
  // The sizes list keeps every buffer ever made, so only its last three entries belong to the set
  // made by OnResize.
  EXPECT_EQ(std::vector<Size>(rounded.host.graphics.sizes.end() - 3, rounded.host.graphics.sizes.end()),
            expectedRounded);
  EXPECT_EQ(rounded.host.stripHeight, 32);
  EXPECT_EQ(rounded.host.graphics.live.size(), 3u) << "the old buffers are freed";
}

// Flat strip, W = 600: three 108-pixel tabs at Left 14, 122, 230; tab 1
// selected, tab 2 hovered with the mouse over its close button.
TEST(TabPaint, FlatRecipeDrawsRightToLeftAndTheSelectedTabLast) {
  StripFixture f(0, 600);
  f.AddTabs(3);
  f.Ready();
  f.strip->SetSelected(1);
  // Mouse positions are in window coordinates, 40 more than in the item buffer. Here 358 - 40 =
  // 318, which lies within the 12-pixel glyph drawn at 314.
  f.strip->HandleMouseMove(0, 0, 40 + 230 + 108 - 20, 10);
  ASSERT_EQ(f.strip->HoverIndex(), 2);
  ASSERT_EQ(f.strip->MouseState(), uTab::kMouseOverClose);
  // The background slice comes first and wipes the previous tabs. A flat tab's left piece sits 14
  // pixels before its Left and its right piece ends at Left + 108, so neighbours overlap: tab 1
  // draws at 108 and 216, over the edges of tabs 0 and 2. Drawing it last keeps the selected shape
  // whole. The skin's pictures are 122 columns apart: 1 normal, 123 hovered, 245 selected.
  const std::vector<std::string> expected{
      "buffer1 40,0,560x25 -> 0,0,560x25",
      // tab 2, hovered picture, hot close glyph
      "bmp106 123,0,14x25 -> 216,0,14x25 key",
      "bmp106 231,0,14x25 -> 324,0,14x25 key",
      "bmp106 137,0,94x25 -> 230,0,94x25 key",
      "TEXT 'Tab2' 230,0,70x25 w100 c0 centre",
      "bmp106 391,0,12x12 -> 314,6,12x12 key",
      // tab 0, normal
      "bmp106 1,0,14x25 -> 0,0,14x25 key",
      "bmp106 109,0,14x25 -> 108,0,14x25 key",
      "bmp106 15,0,94x25 -> 14,0,94x25 key",
      "TEXT 'Tab0' 14,0,70x25 w100 c0 centre",
      "bmp106 379,0,12x12 -> 98,6,12x12 key",
      // tab 1, selected: bold, blue, caption Width - 26
      "bmp106 245,0,14x25 -> 108,0,14x25 key",
      "bmp106 353,0,14x25 -> 216,0,14x25 key",
      "bmp106 259,0,94x25 -> 122,0,94x25 key",
      "TEXT 'Tab1' 122,0,82x25 w700 ca36004 centre",
      "bmp106 367,0,12x12 -> 206,6,12x12 key",
  };
  EXPECT_EQ(DrawTabArea(f), expected);
  Live b = BuffersOf(f.host);
  EXPECT_EQ(Describe(b.composite.ops), (std::vector<std::string>{"buffer1 0,0,600x25 -> 0,0,600x25",
                                                                 "buffer2 0,0,560x25 -> 40,0,560x25"}));
}

// Rounded strip, W = 711: three 200-pixel tabs at Left 0, 205, 410; tab 0
// selected, the close button of tab 1 pressed.
TEST(TabPaint, RoundedRecipe) {
  StripFixture f(1, 711);
  f.AddTabs(3);
  f.Ready();
  f.strip->SetSelected(0);
  f.strip->HandleMouseMove(0, 0, 40 + 205 + 200 - 15, 10);
  // Pressing the close button of an unselected tab must not select it, which the next check relies
  // on.
  f.strip->HandleMouseDown(1, 0, 40 + 205 + 200 - 15, 10);
  ASSERT_EQ(f.strip->Selected(), 0);
  ASSERT_EQ(f.strip->MouseState(), uTab::kMouseClosePressed);
  // Both side pieces lie inside the tab here, so the centre is 200 - 14 - 14 = 172 wide, stretched
  // from 96 skin columns. The right piece of tab 2 starts at 410 + 200 - 14 = 596. Captions begin
  // 12 pixels after Left, and the pictures are 124 columns apart: 1, 125 and 249.
  const std::vector<std::string> expected{
      "buffer1 40,0,671x32 -> 0,0,671x32",           "bmp107 1,0,14x26 -> 410,0,14x26 key",
      "bmp107 111,0,14x26 -> 596,0,14x26 key",       "bmp107 15,0,96x26 -> 424,0,172x26 key",
      "TEXT 'Tab2' 422,0,172x26 w100 c0 centre",     "bmp107 385,0,12x12 -> 590,7,12x12 key",
      "bmp107 125,0,14x26 -> 205,0,14x26 key",       "bmp107 235,0,14x26 -> 391,0,14x26 key",
      "bmp107 139,0,96x26 -> 219,0,172x26 key",      "TEXT 'Tab1' 217,0,172x26 w100 c0 centre",
      "bmp107 409,0,12x12 -> 385,7,12x12 key",       "bmp107 249,0,14x26 -> 0,0,14x26 key",
      "bmp107 359,0,14x26 -> 186,0,14x26 key",       "bmp107 263,0,96x26 -> 14,0,172x26 key",
      "TEXT 'Tab0' 12,0,172x26 w700 ca36004 centre", "bmp107 373,0,12x12 -> 180,7,12x12 key",
  };
  EXPECT_EQ(DrawTabArea(f), expected);
}

TEST(TabPaint, TabsWithoutCloseButtonHaveWiderCaptionsAndNoGlyph) {
  // Compared with the recipes above, an unselected flat caption grows from 70 to 94 and a rounded
  // one from 172 to 192. The selected flat caption keeps its 82 pixels with or without the button.
  struct Case {
    std::int32_t style;
    double width;
    std::vector<std::string> texts;  // tab 1 unselected, tab 0 selected
  } cases[] = {
      {0, 600, {"TEXT 'Tab1' 122,0,94x25 w100 c0 centre", "TEXT 'Tab0' 14,0,82x25 w700 ca36004 centre"}},
      {1, 711, {"TEXT 'Tab1' 217,0,192x26 w100 c0 centre", "TEXT 'Tab0' 12,0,192x26 w700 ca36004 centre"}},
  };
  for (const Case& c : cases) {
    StripFixture f(c.style, c.width);
    f.AddTabs(2);
    f.Ready();
    f.strip->SetSelected(0);
    for (const auto& item : f.strip->TabItems().Items()) item->SetHideButton(true);
    DrawTabArea(f);
    const auto texts = Describe(BuffersOf(f.host).item.OpsOf(CanvasOp::Kind::Text));
    EXPECT_EQ(texts, c.texts) << c.style;
    // A glyph is recognised by its 12-pixel source width; side pieces, centres and the background
    // slice all have other widths.
    int glyphs = 0;
    for (const auto& op : BuffersOf(f.host).item.OpsOf(CanvasOp::Kind::Blit))
      if (op.src.Width() == 12) ++glyphs;
    EXPECT_EQ(glyphs, 0) << c.style;
  }
}

// The close glyph's source column for each style, selection and mouse state.
TEST(TabPaint, CloseGlyphStates) {
  // Only the resting glyph depends on selection. Hot and pressed use the same column for selected
  // and unselected tabs, for example 391 and 403 in the flat skin. The state numbers are compared
  // directly with MouseState(), so they must equal its values.
  struct Case {
    const char* what;
    std::int32_t style;
    bool selected;
    int state;  // 0 none, 1 hovered over close, 2 pressed
    int glyphX;
  } cases[] = {
      {"flat normal", 0, false, 0, 379},         {"flat hot", 0, false, 1, 391},
      {"flat pressed", 0, false, 2, 403},        {"flat selected", 0, true, 0, 367},
      {"flat selected hot", 0, true, 1, 391},    {"flat selected pressed", 0, true, 2, 403},
      {"rounded normal", 1, false, 0, 385},      {"rounded hot", 1, false, 1, 397},
      {"rounded pressed", 1, false, 2, 409},     {"rounded selected", 1, true, 0, 373},
      {"rounded selected hot", 1, true, 1, 397}, {"rounded selected pressed", 1, true, 2, 409},
  };
  for (const Case& c : cases) {
    StripFixture f(c.style, c.style == 0 ? 600 : 711);
    f.AddTabs(2);
    f.Ready();
    f.strip->SetSelected(c.selected ? 1 : 0);
    const CTabItem& tab = *f.strip->TabItems().Items()[1];
    // The pointer goes 4 pixels inside the glyph, whose left edge is Width - 24 in the flat style
    // and Width - 20 in the rounded one. For state 0 it rests on the same tab 30 pixels from its
    // left, which shows that hovering the tab alone does not light the glyph.
    const int closeX = 40 + tab.Left() + tab.Width() - (c.style == 0 ? 20 : 16);
    const int overX = c.state == 0 ? 40 + tab.Left() + 30 : closeX;
    f.strip->HandleMouseMove(0, 0, static_cast<float>(overX), 10);
    if (c.state == 2) f.strip->HandleMouseDown(1, 0, static_cast<float>(closeX), 10);
    ASSERT_EQ(f.strip->MouseState(), c.state) << c.what;
    DrawTabArea(f);
    const int glyphLeft = tab.Left() + tab.Width() - (c.style == 0 ? 24 : 20);
    // Stays -1 if no glyph is drawn at the expected place, so a misplaced glyph fails the test
    // just as a wrong column does.
    int found = -1;
    for (const auto& op : BuffersOf(f.host).item.OpsOf(CanvasOp::Kind::Blit))
      if (op.src.Width() == 12 && op.dst.left == glyphLeft) found = op.src.left;
    EXPECT_EQ(found, c.glyphX) << c.what;
  }
}

TEST(TabPaint, BackgroundColumnStretchesOverTheBuffer) {
  // The source is a single skin column. In the rounded style it is also stretched in height, from
  // 28 to 32 pixels, while the flat one keeps its 25.
  for (auto [style, width, expected] : {std::tuple{0, 600.0, "bmp106 0,0,1x25 -> 0,0,600x25"},
                                        std::tuple{1, 711.0, "bmp107 0,0,1x28 -> 0,0,711x32"}}) {
    StripFixture f(style, width);
    f.Ready();
    EXPECT_EQ(Describe(BuffersOf(f.host).background.ops), std::vector<std::string>{expected});
  }
}

TEST(TabPaint, BackgroundHandlerCanPaintInstead) {
  for (bool skip : {true, false}) {
    StripFixture f(0, 600);
    std::vector<std::string> seen;
    // The handler draws straight into the background buffer before the default picture. Leaving
    // bSkipDefault false lets the default be drawn over it, so the fill comes first in the
    // recording in both rounds.
    f.strip->OnDrawBackground = [&](plat::Canvas& hdc, std::int32_t cx, std::int32_t cy, bool& bSkipDefault) {
      seen.push_back(std::to_string(cx) + "x" + std::to_string(cy));
      hdc.FillRect(Rect{0, 0, cx, cy}, Rgb(1, 2, 3));
      bSkipDefault = skip;
    };
    f.Ready();
    EXPECT_EQ(seen, std::vector<std::string>{"600x25"});
    Live b = BuffersOf(f.host);
    std::vector<std::string> expected{"FILL 0,0,600x25"};
    if (!skip) expected.push_back("bmp106 0,0,1x25 -> 0,0,600x25");
    EXPECT_EQ(Describe(b.background.ops), expected);
    // The handler's picture is composed under the tabs.
    EXPECT_EQ(Describe(b.composite.ops.front()), "buffer1 0,0,600x25 -> 0,0,600x25");
  }
}

TEST(TabPaint, HoverChangesRedrawOnlyTheTabArea) {
  StripFixture f(0, 600);
  f.AddTabs(3);
  f.Ready();
  Live b = BuffersOf(f.host);
  b.background.ops.clear();
  b.item.ops.clear();
  const int presents = f.host.presents;
  // Window x 200 is 160 in the tab area, inside tab 1 (122 to 230) and left of its close glyph.
  // The later move to 201 stays on the same spot of the same tab, so no state changes.
  f.strip->HandleMouseMove(0, 0, 200, 10);
  EXPECT_TRUE(b.background.ops.empty());
  EXPECT_FALSE(b.item.ops.empty());
  EXPECT_EQ(f.host.presents, presents + 1);
  EXPECT_EQ(Describe(f.host.window.ops.back()), "buffer0 0,0,600x25 -> 0,0,600x25");
  // A move that changes nothing draws nothing.
  b.item.ops.clear();
  f.strip->HandleMouseMove(0, 0, 201, 10);
  EXPECT_TRUE(b.item.ops.empty());
}

// The switch to an ellipsis needs text strictly wider than the rectangle: "abcdef" is 36 pixels,
// so 36 is centred and 35 is not. The top is then y + (h - 13) / 2, rounded as a whole with halves
// going to the even number: 0 + 6.5 gives 6, but 1 + 6.5 = 7.5 gives 8. A negative width still
// makes one text call.
TEST(TabPaint, CaptionIsCentredUntilItIsWiderThanItsRectangle) {
  // The fake's text is 6 pixels per byte and 13 high.
  struct Case {
    const char* what;
    int x, y, w, h;
    std::string expected;
  } cases[] = {
      {"exactly as wide", 10, 0, 36, 25, "TEXT 'abcdef' 10,0,36x25 w100 c0 centre"},
      {"one pixel narrower: top (25 - 13) / 2 = 6", 10, 0, 35, 25,
       "TEXT 'abcdef' 10,6,35x25 w100 c0 ellipsis"},
      {"6.5 rounds to 6", 10, 0, 20, 26, "TEXT 'abcdef' 10,6,20x26 w100 c0 ellipsis"},
      {"7.5 rounds to 8", 10, 1, 20, 26, "TEXT 'abcdef' 10,8,20x26 w100 c0 ellipsis"},
      {"negative width", 10, 0, -5, 25, "TEXT 'abcdef' 10,6,-5x25 w100 c0 ellipsis"},
  };
  plat::FontSpec thin;
  thin.weight = 100;
  for (const Case& c : cases) {
    RecordingCanvas canvas("c", {100, 30});
    DrawCaption(canvas, "abcdef", c.x, c.y, c.w, c.h, thin, Rgb(0, 0, 0));
    ASSERT_EQ(canvas.ops.size(), 1u) << c.what;
    EXPECT_EQ(Describe(canvas.ops[0]), c.expected) << c.what;
  }
}

TEST(TabPaint, SkinPartWithAnEmptySideDrawsNothing) {
  RecordingImage skin("skin", {415, 25});
  // Each pair is destination, then source. One empty side in either is enough to draw nothing and
  // return 0, and a negative width counts as empty too.
  const std::pair<Rect, Rect> cases[] = {
      {XYWH(0, 0, 0, 25), XYWH(1, 0, 122, 25)},   {XYWH(0, 0, 50, 0), XYWH(1, 0, 122, 25)},
      {XYWH(0, 0, 50, 25), XYWH(1, 0, 0, 25)},    {XYWH(0, 0, 50, 25), XYWH(1, 0, 122, 0)},
      {XYWH(0, 0, -20, 25), XYWH(1, 0, 122, 25)},
  };
  for (const auto& [d, s] : cases) {
    RecordingCanvas canvas("c", {100, 30});
    EXPECT_EQ(DrawSkinPart(canvas, d, skin, s, 14, 0, 14, 0, plat::kKeyColor), 0);
    EXPECT_TRUE(canvas.ops.empty());
  }
}

TEST(TabPaint, NarrowTabsKeepTheirSidePiecesAndDropTheCentre) {
  RecordingImage skin("skin", {415, 25});
  RecordingCanvas canvas("c", {100, 30});
  // The right piece starts at 5 + 20 - 14 = 11, so it covers the last 8 pixels of the left one.
  // The centre would be 20 - 28 = -8 wide and is left out, yet the result is still 1.
  EXPECT_EQ(
      DrawSkinPart(canvas, XYWH(5, 0, 20, 25), skin, XYWH(1, 0, 122, 25), 14, 0, 14, 0, plat::kKeyColor), 1);
  EXPECT_EQ(Describe(canvas.ops), (std::vector<std::string>{"skin 1,0,14x25 -> 5,0,14x25 key",
                                                            "skin 109,0,14x25 -> 11,0,14x25 key"}));
}

}  // namespace
}  // namespace brek::tabtest

namespace brek::tabtest {
namespace {

// A loading tab gets a small dot in the top-left corner of its caption area
// right after its caption; everything else is drawn as without it, and the
// dot goes when loading ends.
TEST(TabPaint, TheLoadingMarkIsAddedToTheRecipeAndGoesAfterwards) {
  struct Case {
    std::int32_t style;
    double width;
    // Two crossing bars form a 4x4 dot without its corners. In the flat style its box starts at
    // 124,4, two pixels into the caption at 122; in the rounded style at 217,6, level with the
    // caption's left edge.
    std::vector<std::string> mark;  // on tab 1, unselected
  } cases[] = {
      {0, 600, {"FILL 125,4,2x4", "FILL 124,5,4x2"}},
      {1, 711, {"FILL 218,6,2x4", "FILL 217,7,4x2"}},
  };
  for (const Case& c : cases) {
    StripFixture f(c.style, c.width);
    f.AddTabs(2);
    f.Ready();
    f.strip->SetSelected(0);
    const std::vector<std::string> plain = DrawTabArea(f);
    CTabItem& tab = *f.strip->TabItems().Item(1);
    tab.SetLoading(true);
    const std::vector<std::string> loading = DrawTabArea(f);
    // The mark follows tab 1's caption.
    std::vector<std::string> expected = plain;
    // Tab 0 is selected and drawn last, so the first text is tab 1's caption. Inserting the mark
    // right after it in the plain recipe also proves that the close glyph and all other calls keep
    // their order.
    auto caption = std::find(expected.begin(), expected.end(),
                             Describe(BuffersOf(f.host).item.OpsOf(CanvasOp::Kind::Text)[0]));
    ASSERT_NE(caption, expected.end());
    expected.insert(caption + 1, c.mark.begin(), c.mark.end());
    EXPECT_EQ(loading, expected) << c.style;
    tab.SetLoading(false);
    EXPECT_EQ(DrawTabArea(f), plain) << c.style;
  }
}

TEST(TabPaint, ChangingTheLoadingStateRepaintsOnlyWhenItChanges) {
  StripFixture f(0, 600);
  f.AddTabs(1);
  f.Ready();
  CTabItem& tab = *f.strip->TabItems().Item(0);
  // No draw call is made in this test: the setter itself has to trigger the repaint, and presents
  // counts it. Setting true a second time must leave the count at before + 1.
  const int before = f.host.presents;
  tab.SetLoading(true);
  EXPECT_EQ(f.host.presents, before + 1);
  tab.SetLoading(true);
  EXPECT_EQ(f.host.presents, before + 1);
  tab.SetLoading(false);
  EXPECT_EQ(f.host.presents, before + 2);
}

}  // namespace
}  // namespace brek::tabtest
