// The skinned title frame: tiling, caption, height, Printform, persistence
// and the drag-then-MouseDown order, over a recording canvas and fake host.
#include "controls/bform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/ibutton_fakes.h"

namespace brek::test {
namespace {

// Drives a BForm over a fake host and checks what it draws, stores and raises. Layout goes in as
// twips and comes out as recorded pixel operations, at 15 twips to the pixel, so 4000 twips become
// 267 px. FrameHostLog gathers what the control asks of its surroundings: buffers, sizes, cursors,
// and a drag whose end the test triggers itself. The host is declared before the frame so that it
// outlives it. A test that counts operations after set-up clears the recorded ones first, since
// Move and Caption draw as well.
class BFormTest : public ::testing::Test {
 protected:
  BFormTest() {
    // The bitmap is 94 x 85 px, or 1410 twips wide; the source rectangles measured from its right
    // or bottom edge rest on that size.
    host.graphics.bitmaps.push_back({108, {94, 85}});
    frame = std::make_unique<BForm>(std::make_unique<FakeFrameSite>(host));
  }
  // Fetched anew on each call, because a scale change gives the frame a new buffer.
  RecordingCanvas& Surface() { return SurfaceOf(*frame); }

  FrameHostLog host;
  std::unique_ptr<BForm> frame;
};

TEST_F(BFormTest, TitleBarOf4000TwipsTilesFrom300To4200ThenCaps) {
  frame->Move(0, 0, 4000, 500);
  const auto blits = Surface().All<BlitOp>();
  // 14 tiles, then the left cap, then the right cap; the caps come last so that they lie over the
  // tiles.
  ASSERT_EQ(blits.size(), 16u);
  for (int i = 1; i <= 14; ++i) {
    // 300 twips = 20 px; the 545-twip band is 36 px.
    EXPECT_EQ(blits[i - 1].dst.left * 15, i * 300);
    EXPECT_EQ(blits[i - 1].srcRect, (Rect{20, 0, 40, 36})) << i;
  }
  EXPECT_EQ(blits[14].dst, (Rect{0, 0, 36, 36})) << "left cap over 0-545";
  EXPECT_EQ(blits[14].srcRect, (Rect{0, 0, 36, 36}));
  // Right cap over 3000-4000: the 1000 x 545 area at 1410 - 1000 = 410 twips.
  EXPECT_EQ(blits[15].dst, (Rect{200, 0, 267, 36}));
  EXPECT_EQ(blits[15].srcRect, (Rect{27, 0, 94, 36}));
  EXPECT_EQ(blits[15].src, frame->PP());
}

TEST_F(BFormTest, AScaleChangeDrawsTheTitleBarAgainOnANewBuffer) {
  frame->Move(0, 0, 4000, 500);
  frame->Caption("Title");
  // Taken as a baseline, since only the buffers made by the scale change are to count.
  const int buffers = host.graphics.buffers;
  frame->OnScaleChanged();
  EXPECT_EQ(host.graphics.buffers - buffers, 1);
  EXPECT_EQ(Surface().size, (Size{267, 33})) << "the same logical size";
  EXPECT_EQ(Surface().All<BlitOp>().size(), 16u);
  ASSERT_EQ(Surface().All<TextOp>().size(), 1u);
  EXPECT_EQ(Surface().All<TextOp>()[0].text, "Title");
}

TEST_F(BFormTest, CaptionStartsAt600WithLogoAnd150Without) {
  frame->Move(0, 0, 4000, 500);
  struct Case {
    bool logo;
    int x;
  };
  for (const Case& c : {Case{true, 40}, Case{false, 10}}) {
    frame->HasLogo(c.logo);
    // Drops what Move, HasLogo and the previous round drew, so exactly one text operation can be
    // expected below.
    Surface().ops.clear();
    frame->Caption("笔刻摩尔");
    const auto texts = Surface().All<TextOp>();
    ASSERT_EQ(texts.size(), 1u);
    // In pixels: 600 / 15 = 40 with the logo, 150 / 15 = 10 without.
    EXPECT_EQ(texts[0].r.left, c.x);
    EXPECT_EQ(texts[0].r.top, 10);
    EXPECT_EQ(texts[0].text, "笔刻摩尔");
    EXPECT_EQ(texts[0].font, (plat::FontSpec{"宋体", 9, 700}));
    EXPECT_EQ(texts[0].color, Rgb(255, 255, 255));
  }
  EXPECT_EQ(Surface().All<FillOp>().at(0).c, Rgb(222, 222, 222)) << "cleared with the back colour";
}

TEST_F(BFormTest, HeightSnapsTo500Twips) {
  frame->Move(0, 0, 3000, 900);
  // The width is kept while any height, larger or smaller, becomes 500 twips: 3000 / 15 = 200 px
  // and 500 / 15 = 33 px, the fraction dropped.
  EXPECT_EQ(frame->SizeTwips(), (Size{3000, 500}));
  EXPECT_EQ(host.sizePixels, (Size{200, 33}));
  frame->Resize({3000, 100});
  EXPECT_EQ(frame->SizeTwips().cy, 500);
}

// The exit dialog: 242 x 140 px = 3630 x 2100 twips.
TEST_F(BFormTest, PrintformPaintsBordersAndBottomCorners) {
  RecordingCanvas form({242, 140});
  frame->Printform(form, Rgb(255, 255, 255));
  ASSERT_FALSE(form.ops.empty());
  // The clear has to be the first operation, or it would wipe the borders; get_if gives null if
  // something else was drawn first.
  const auto* clear = std::get_if<FillOp>(&form.ops[0]);
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->r, (Rect{0, 0, 242, 140}));
  const auto blits = form.All<BlitOp>();
  // int(3630 / 300) + 1 = 13 bottom tiles, int(2100 / 300) + 1 = 8 per side, two corners.
  ASSERT_EQ(blits.size(), 13u + 8u + 8u + 2u);
  std::size_t k = 0;
  // Tiles start at 20 px because the left corner covers the first 36. The strip is the bitmap's
  // last 4 rows, 81 to 85, laid on the form's last 4, 136 to 140. Tile 13 starts at 260, past the
  // 242 px edge, and is still issued.
  for (int i = 1; i <= 13; ++i, ++k) {
    EXPECT_EQ(blits[k].dst, (Rect{i * 20, 136, i * 20 + 20, 140})) << "bottom " << i;
    EXPECT_EQ(blits[k].srcRect, (Rect{20, 81, 40, 85}));
  }
  // Each piece is 32 px high but the step is 20, so neighbours overlap by 12 px.
  for (int i = 1; i <= 8; ++i, ++k) {
    EXPECT_EQ(blits[k].dst, (Rect{0, i * 20, 4, i * 20 + 32})) << "left " << i;
    EXPECT_EQ(blits[k].srcRect, (Rect{0, 53, 4, 85}));
  }
  for (int i = 1; i <= 8; ++i, ++k) {
    // The 300-twip wide source at FW - 60 keeps only the bitmap's last 4 px.
    EXPECT_EQ(blits[k].dst, (Rect{238, i * 20, 242, i * 20 + 32})) << "right " << i;
    EXPECT_EQ(blits[k].srcRect, (Rect{90, 53, 94, 85}));
  }
  // k now stands past all the tiles: the corners are drawn last, over the ends of the bottom
  // strip.
  EXPECT_EQ(blits[k].dst, (Rect{0, 136, 36, 140}));
  EXPECT_EQ(blits[k].srcRect, (Rect{0, 81, 36, 85}));
  ++k;
  // 33 px wide and flush right in both: 242 - 33 = 209 on the form, 94 - 33 = 61 in the bitmap.
  EXPECT_EQ(blits[k].dst, (Rect{209, 136, 242, 140}));
  EXPECT_EQ(blits[k].srcRect, (Rect{61, 81, 94, 85}));
}

TEST_F(BFormTest, NominCoversTheAreaLeftOfTheRightCap) {
  frame->Move(0, 0, 4000, 500);
  frame->Caption("x");
  // Without this the caption drawn by the setter would be the first text found below, not the one
  // Nomin draws.
  Surface().ops.clear();
  frame->Nomin();
  const auto blits = Surface().All<BlitOp>();
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].dst, (Rect{211, 0, 238, 36}));    // 4000 - 830 = 3170 twips
  EXPECT_EQ(blits[0].srcRect, (Rect{14, 0, 41, 36}));  // 1410 - 1200 = 210 twips
  // Nomin draws the caption again itself, at 8 px rather than the setter's 10 or 40.
  EXPECT_EQ(Surface().All<TextOp>().at(0).r.left, 8);
}

TEST_F(BFormTest, BackColorReadsBackAsDecimalText) {
  EXPECT_EQ(frame->BackColor(), "14606046") << "a new control's design colour";
  plat::PropertyBag empty;
  // An empty bag does not keep the current colour: the read default replaces it. Red is the low
  // byte, so 236 + 233 * 256 + 218 * 65536 = 14346732.
  frame->ReadProperties(empty);
  EXPECT_EQ(frame->BackColor(), "14346732");
  EXPECT_EQ(frame->BackColorValue(), Rgb(236, 233, 218));
  EXPECT_EQ(frame->Caption(), "NewForm");
  EXPECT_EQ(empty.ReadLog(), (std::vector<std::string>{"BackColor", "Caption", "frmHwnd", "HasLogo"}));
  // Text that does not parse leaves the colour as it was.
  frame->BackColor("not a number");
  EXPECT_EQ(frame->BackColor(), "14346732");
}

TEST_F(BFormTest, PropertiesRoundTripInOrder) {
  frame->BackColor("14606046");
  frame->Caption("笔刻摩尔");
  frame->frmHwnd(0x10024);
  frame->HasLogo(true);
  plat::PropertyBag bag;
  frame->WriteProperties(bag);
  std::vector<std::string> names;
  for (const auto& e : bag.Entries()) names.push_back(e.first);
  EXPECT_EQ(names, (std::vector<std::string>{"BackColor", "Caption", "frmHwnd", "HasLogo"}));
  // Kept in the bag as a number, although the property itself is read and set as text.
  EXPECT_EQ(bag.ReadProperty("BackColor", 0), plat::PropertyValue(14606046));

  FrameHostLog host2;
  BForm copy(std::make_unique<FakeFrameSite>(host2));
  copy.ReadProperties(bag);
  EXPECT_EQ(copy.BackColor(), "14606046");
  EXPECT_EQ(copy.Caption(), "笔刻摩尔");
  EXPECT_EQ(copy.frmHwnd(), WindowHandle{0x10024});
  EXPECT_TRUE(copy.HasLogo());

  // Defaults are left out, except HasLogo, which is always written.
  BForm plain(std::make_unique<FakeFrameSite>(host2));
  // Needed before writing: a new control holds the design colour 14606046, which differs from the
  // read default and would therefore be written as well.
  plain.ReadProperties(plat::PropertyBag{});
  plat::PropertyBag second;
  plain.WriteProperties(second);
  ASSERT_EQ(second.Entries().size(), 1u);
  EXPECT_EQ(second.Entries()[0].first, "HasLogo");
}

TEST_F(BFormTest, LeftPressDragsTheWindowAndRaisesMouseDownAfterwards) {
  std::vector<std::string> events;
  frame->events.MouseDown = [&](std::int16_t& b, std::int16_t&, float&, float&) {
    events.push_back("MouseDown " + std::to_string(b));
  };
  frame->frmHwnd(0x777);
  // The fake host keeps the end of the drag in pendingDragEnd, so the test can look at the state
  // while the drag is still running.
  frame->OnMouseDown(1, 0, 30, 30);
  EXPECT_EQ(host.drags, (std::vector<WindowHandle>{0x777}));
  EXPECT_TRUE(events.empty()) << "not before the drag has ended";
  host.pendingDragEnd();
  EXPECT_EQ(events, (std::vector<std::string>{"MouseDown 1"}));
  EXPECT_EQ(host.cursors, (std::vector<SystemCursor>{SystemCursor::Arrow, SystemCursor::Arrow}));

  events.clear();
  // Only the left button drags; others raise the event at once, and the drag count stays at 1.
  frame->OnMouseDown(2, 0, 30, 30);
  EXPECT_EQ(events, (std::vector<std::string>{"MouseDown 2"})) << "a right press moves nothing";
  EXPECT_EQ(host.drags.size(), 1u);

  events.clear();
  frame->frmHwnd(0);
  frame->OnMouseDown(1, 0, 30, 30);
  EXPECT_EQ(events, (std::vector<std::string>{"MouseDown 1"})) << "with no window to move";
  EXPECT_EQ(host.drags.size(), 1u);
}

TEST_F(BFormTest, DragEndingAfterTheFrameIsGoneRaisesNothing) {
  bool raised = false;
  frame->events.MouseDown = [&](std::int16_t&, std::int16_t&, float&, float&) { raised = true; };
  frame->frmHwnd(0x777);
  frame->OnMouseDown(1, 0, 30, 30);
  // Copied out and called after the frame is destroyed, as a late host would; the callback must
  // notice that the frame is gone before it touches it or its events.
  auto ended = host.pendingDragEnd;
  frame.reset();
  ended();
  EXPECT_FALSE(raised);
}

TEST_F(BFormTest, MouseMoveAndDoubleClickAreReported) {
  std::vector<std::string> events;
  frame->events.MouseMove = [&](std::int16_t&, std::int16_t&, float& x, float&) {
    events.push_back("MouseMove " + std::to_string(static_cast<int>(x)));
  };
  frame->events.DblClick = [&] { events.push_back("DblClick"); };
  frame->OnMouseMove(0, 0, 45, 15);
  frame->OnDblClick();
  EXPECT_EQ(events, (std::vector<std::string>{"MouseMove 45", "DblClick"}));
}

// Uses no fixture, because the fixture's constructor adds the bitmap. With none, both the title
// bar and Printform leave out their blits, while the default caption is still drawn.
TEST(BFormWithoutBitmap, DrawsOnlyTheCaption) {
  FrameHostLog host;
  BForm frame(std::make_unique<FakeFrameSite>(host));
  frame.Move(0, 0, 3000, 500);
  EXPECT_TRUE(SurfaceOf(frame).All<BlitOp>().empty());
  EXPECT_EQ(SurfaceOf(frame).All<TextOp>().size(), 1u);
  RecordingCanvas form({100, 100});
  frame.Printform(form, 0);
  EXPECT_TRUE(form.All<BlitOp>().empty());
}

}  // namespace
}  // namespace brek::test
