// How the skinned button cuts its strip and paints: sizes through HiMetric,
// AutoSize, the picture for a state, caption and icon positions in twips.
#include <gtest/gtest.h>

#include <memory>

#include "controls/ibutton.h"
#include "controls/twips.h"
#include "fakes/ibutton_fakes.h"

namespace brek::test {
namespace {

// Rounding is to the nearest whole number with ties going to the even side, so 0.5 gives 0 while
// 1.5 and 2.5 both give 2. The values just beside a half, 2.4999 and 2.5001, show that only exact
// halves are treated this way.
TEST(Twips, NearestTakesHalvesToTheEvenNeighbour) {
  struct Case {
    double x;
    int nearest;
  };
  for (const Case& c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2},
                        Case{2.4999, 2}, Case{2.5001, 3}, Case{97.5, 98}})
    EXPECT_EQ(twips::Nearest(c.x), c.nearest) << c.x;
  // At 15 twips to the pixel, 545 twips are 36.33 pixels and round to 36, and 24 pixels are 360
  // twips. At 120 dpi a pixel is 1440 / 120 = 12 twips.
  EXPECT_EQ(twips::ToPixels(545), 36);
  EXPECT_EQ(twips::FromPixels(24), 360);
  EXPECT_DOUBLE_EQ(twips::PerPixelAtDpi(120), 12.0);
}

TEST(StatePictureSize, StripIsCutIntoThirdsOrSixthsThroughHiMetric) {
  struct Case {
    Size strip;
    int style;
    Size picture;
  };
  // Style 0 divides the width by three, styles 1 and 2 by six; the height is kept. Widths that do
  // not divide evenly are rounded: 13 / 3 = 4.33 gives 4, and 1 / 3 gives 0, a width the callers
  // must be ready for.
  for (const Case& c : {Case{{72, 18}, 0, {24, 18}}, Case{{150, 18}, 1, {25, 18}},
                        Case{{129, 18}, 0, {43, 18}}, Case{{225, 22}, 0, {75, 22}},
                        Case{{13, 22}, 0, {4, 22}}, Case{{150, 18}, 2, {25, 18}}, Case{{1, 18}, 0, {0, 18}}})
    EXPECT_EQ(StatePictureSizeOf(c.strip, c.style), c.picture)
        << c.strip.cx << "x" << c.strip.cy << " style " << c.style;
}

TEST(IconWidth, HiMetricWidthDividedBy26) {
  EXPECT_EQ(IconWidthTwipsOf({16, 16}), 240);
  EXPECT_EQ(IconWidthTwipsOf({13, 22}), 195);
  // 100 pixels are about 2646 HiMetric at 96 dpi; divided by 26 that is 101.8, of which 101 whole
  // pixels count, so 101 * 15 = 1515 twips instead of 1500. The narrow icons above lose the excess
  // in the rounding down.
  EXPECT_EQ(IconWidthTwipsOf({100, 10}), 1515) << "the division by 26 runs slightly over for wide icons";
}

class ButtonPaintTest : public ::testing::Test {
 protected:
  ButtonPaintTest() : button(std::make_unique<FakeButtonSite>(host)) {}
  RecordingCanvas& Surface() { return SurfaceOf(button); }
  void Clear() { Surface().ops.clear(); }
  // Searches from the newest blit backwards for one that covers the whole surface, so an icon
  // painted over the background is passed over. Gives null when there was none since the last
  // Clear().
  const plat::Surface* LastBackground() {
    auto blits = Surface().All<BlitOp>();
    for (auto it = blits.rbegin(); it != blits.rend(); ++it)
      if (it->dst == Rect{0, 0, Surface().size.cx, Surface().size.cy}) return it->src;
    return nullptr;
  }
  // Turns a surface into its place among the state pictures by comparing addresses, so a copy with
  // the same content does not match. -1 means that the surface is not one of them.
  int PictureIndex(const plat::Surface* p) {
    for (std::size_t i = 0; i < button.StatePictures().size(); ++i)
      if (button.StatePictures()[i].get() == p) return static_cast<int>(i);
    return -1;
  }

  // Must stay declared before the button, whose site is built from it: members are created in this
  // order and destroyed in reverse, so the host outlasts the button.
  ButtonHostLog host;
  iButton button;
};

TEST_F(ButtonPaintTest, PushStripGivesFourPicturesAndAutoSizesTo360By270) {
  button.AutoSize(true);
  auto strip = Strip(72, 18);
  const plat::Surface* stripPixels = strip.pixels.get();
  button.BackPicture(strip);
  ASSERT_TRUE(button.PicturesReady());
  EXPECT_EQ(button.StatePictureSize(), (Size{24, 18}));
  ASSERT_EQ(button.StatePictures().size(), 4u);
  // The button takes the size of one picture: 72 / 3 = 24 pixels are 360 twips, and 18 pixels are
  // 270.
  EXPECT_EQ(button.SizeTwips(), (Size{360, 270}));
  EXPECT_EQ(host.sizePixels, (Size{24, 18}));
  // Each picture is cut once from its place in the strip; the fourth lies
  // beyond the strip and stays as the buffer came.
  for (int i = 0; i < 4; ++i) {
    const auto& cut = dynamic_cast<const RecordingCanvas&>(*button.StatePictures()[i]);
    const auto blits = cut.All<BlitOp>();
    if (i == 3) {
      EXPECT_TRUE(blits.empty());
      continue;
    }
    ASSERT_EQ(blits.size(), 1u) << i;
    EXPECT_EQ(blits[0].src, stripPixels);
    EXPECT_EQ(blits[0].srcRect, (Rect{i * 24, 0, i * 24 + 24, 18}));
    EXPECT_EQ(blits[0].dst, (Rect{0, 0, 24, 18}));
  }
}

// The host's buffers follow its window's scale: after a change the button
// takes new ones for its surface and its state pictures, cuts the strip
// again and draws, its mask included, without waiting for a state change.
TEST_F(ButtonPaintTest, AScaleChangeCutsAndDrawsEverythingAgainInNewBuffers) {
  button.AutoSize(true);
  auto strip = Strip(72, 18);
  button.BackPicture(strip);
  button.cBackStyle(0);
  // Both counters are taken after the set-up, so that the checks below see only what the scale
  // change itself adds.
  const int buffers = host.graphics.buffers;
  const int drawn = host.surfaceChanges;
  // Cleared by hand, so that a mask found below can only have been set by the scale change.
  host.mask = nullptr;
  button.OnScaleChanged();
  EXPECT_EQ(host.graphics.buffers - buffers, 5) << "the surface and four state pictures";
  EXPECT_GT(host.surfaceChanges, drawn);
  ASSERT_NE(host.mask, nullptr);
  EXPECT_EQ(host.mask, button.PictureForState(button.DrawnState()));
  EXPECT_EQ(button.StatePictureSize(), (Size{24, 18}));
  EXPECT_EQ(button.SizeTwips(), (Size{360, 270})) << "the layout stays in the same units";
  const auto& cut = dynamic_cast<const RecordingCanvas&>(*button.StatePictures()[1]);
  ASSERT_EQ(cut.All<BlitOp>().size(), 1u);
  EXPECT_EQ(cut.All<BlitOp>()[0].src, strip.pixels.get());
  EXPECT_EQ(cut.All<BlitOp>()[0].srcRect, (Rect{24, 0, 48, 18}));
  const auto blits = Surface().All<BlitOp>();
  ASSERT_FALSE(blits.empty()) << "the new surface is drawn";
  EXPECT_EQ(blits.back().src, button.PictureForState(button.DrawnState()));
}

TEST_F(ButtonPaintTest, PicturesAreCutOncePerChangeNotPerPaint) {
  button.BackPicture(Strip(72, 18));
  const int buffers = host.graphics.buffers;
  // The forced paints go through three states, each with its own picture, yet take no new buffer:
  // painting only chooses among pictures already cut.
  for (int s = 0; s < 3; ++s) button.cMouseAction(s, true);
  EXPECT_EQ(host.graphics.buffers, buffers);
  // Changing the style changes how the strip is divided, so the set is rebuilt, now with eight
  // entries, although a toggle strip holds six faces.
  button.Style(1);
  EXPECT_EQ(button.StatePictures().size(), 8u);
}

TEST_F(ButtonPaintTest, NarrowStripLeavesTheSizeUnchanged) {
  button.Move(0, 0, 600, 300);
  button.AutoSize(true);
  button.BackPicture(Strip(1, 18));  // a third of one pixel rounds to 0
  EXPECT_EQ(button.StatePictureSize().cx, 0);
  EXPECT_EQ(button.SizeTwips(), (Size{600, 300}));
  // AutoSize is still on, but with no usable picture width it does not hold the button to a size,
  // so a resize by the host is taken as it comes.
  button.Resize({900, 300});
  EXPECT_EQ(button.SizeTwips(), (Size{900, 300}));
}

TEST_F(ButtonPaintTest, ToggleOnUsesTheSecondSetOfPictures) {
  button.Style(1);
  button.AutoSize(true);
  button.BackPicture(Strip(150, 18));
  // A toggle strip has six faces: 150 / 6 = 25 pixels, which is 375 twips for the button's width.
  EXPECT_EQ(button.StatePictureSize(), (Size{25, 18}));
  EXPECT_EQ(button.SizeTwips(), (Size{375, 270}));
  button.Value(true);
  EXPECT_EQ(PictureIndex(LastBackground()), 3) << "normal picture of the on set is the fourth of the strip";
  const auto& fourth = dynamic_cast<const RecordingCanvas&>(*button.StatePictures()[3]);
  EXPECT_EQ(fourth.All<BlitOp>().at(0).srcRect, (Rect{75, 0, 100, 18}));
  // The on set starts at index 3, so hover is 3 + 1 = 4. The call need not be forced, since the
  // state changes from 0 to 1.
  button.cMouseAction(1, false);
  EXPECT_EQ(PictureIndex(LastBackground()), 4);
  button.Value(false);  // repaints in the current state: the mouse is not over it
  EXPECT_EQ(PictureIndex(LastBackground()), 0);
}

// Caption "OK" is 12 x 12 px (180 x 180 twips) on a 1200 x 375 twip button.
TEST_F(ButtonPaintTest, PressedCaptionMovesOnePixelRightAndDown) {
  button.Move(0, 0, 1200, 375);
  button.BackPicture(Strip(72, 18));
  button.Caption("OK");
  struct Case {
    int state;
    Rect text;
  };
  // X = 600 - 90 = 510 twips = 34 px; Y = nearest(187.5 - 90) = 98 twips = 7 px.
  for (const Case& c : {Case{0, {34, 7, 46, 19}}, Case{1, {34, 7, 46, 19}}, Case{2, {35, 8, 47, 20}},
                        Case{3, {34, 7, 46, 19}}}) {
    Clear();
    button.cMouseAction(c.state, true);
    const auto texts = Surface().All<TextOp>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].r, c.text) << "state " << c.state;
    EXPECT_EQ(texts[0].text, "OK");
  }
}

TEST_F(ButtonPaintTest, IconSitsHalfAnIconLeftOfTheCaptionWhichMovesOneIconRight) {
  button.Move(0, 0, 1200, 375);
  button.BackPicture(Strip(72, 18));
  button.Icon({std::make_shared<NamedImage>("icon", Size{16, 16}), "PNG 204"});
  button.Caption("OK");
  // Each setter above may have painted already; dropping those operations leaves exactly one paint
  // to count.
  Clear();
  button.cMouseAction(0, true);
  const auto blits = Surface().All<BlitOp>();
  // The background comes first and the icon second, so that the icon lies on top; the index below
  // relies on this order.
  ASSERT_EQ(blits.size(), 2u);
  // Icon: 600 - 90 - 120 = 390 twips = 26 px, at its own size, at the top.
  EXPECT_EQ(blits[1].dst, (Rect{26, 0, 42, 16}));
  // Caption: 600 - 90 + 240 = 750 twips = 50 px.
  EXPECT_EQ(Surface().All<TextOp>().at(0).r.left, 50);
}

TEST_F(ButtonPaintTest, EmptyCaptionWithIconDrawsBackgroundAndCentredIconOnly) {
  button.Move(0, 0, 1200, 375);
  button.BackPicture(Strip(72, 18));
  button.Icon({std::make_shared<NamedImage>("icon", Size{16, 16}), ""});
  Clear();
  button.cMouseAction(1, true);
  const auto blits = Surface().All<BlitOp>();
  ASSERT_EQ(blits.size(), 2u);
  EXPECT_EQ(PictureIndex(blits[0].src), 1);
  // With no caption there is no text width to make room for, so only half the icon's 240 twips is
  // taken off the centre: 480 / 15 = 32 pixels, and 32 + 16 = 48.
  EXPECT_EQ(blits[1].dst, (Rect{32, 0, 48, 16}));  // 600 - 120 = 480 twips
  EXPECT_TRUE(Surface().All<TextOp>().empty());
}

TEST_F(ButtonPaintTest, WithoutBackPictureOnlyTheCaptionIsDrawn) {
  button.Move(0, 0, 1200, 375);
  button.Icon({std::make_shared<NamedImage>("icon", Size{16, 16}), ""});
  button.Caption("OK");
  Clear();
  button.cMouseAction(0, true);
  // An icon is set, yet nothing is blitted: the icon is drawn only together with a background
  // picture, while the caption does not depend on one.
  EXPECT_TRUE(Surface().All<BlitOp>().empty());
  EXPECT_EQ(Surface().All<TextOp>().size(), 1u);
  ASSERT_FALSE(Surface().All<FillOp>().empty());
  // 1200 x 375 twips are 80 x 25 pixels, the whole surface. Without a background to cover it, text
  // from an earlier paint would otherwise show through.
  EXPECT_EQ(Surface().All<FillOp>()[0].r, (Rect{0, 0, 80, 25})) << "cleared first";
}

TEST_F(ButtonPaintTest, LockedShowsThePressedPictureInEveryState) {
  button.Move(0, 0, 1200, 375);
  button.BackPicture(Strip(72, 18));
  button.Caption("OK");
  button.Locked(true);
  for (int s = 0; s < 3; ++s) {
    Clear();
    button.cMouseAction(s, true);
    // The lock replaces only the choice of background. The caption's offset still follows the real
    // state, which is why its left edge is 35 for state 2 and 34 for the others.
    EXPECT_EQ(PictureIndex(LastBackground()), 2) << s;
    EXPECT_EQ(Surface().All<TextOp>().at(0).r.left, s == 2 ? 35 : 34)
        << "the caption moves only when pressed";
  }
}

TEST_F(ButtonPaintTest, CaptionChangeRedrawsWithoutChangingTheDrawnState) {
  button.Move(0, 0, 1200, 375);
  button.BackPicture(Strip(72, 18));
  // Draws the pressed state without any mouse press, so that the drawn state (2) and the current
  // state (0) differ. The caption change below then shows which of the two each part of the paint
  // uses.
  button.cMouseAction(2, false);
  Clear();
  button.Caption("OK");  // the mouse is not over it: current state 0
  EXPECT_EQ(button.DrawnState(), 2);
  EXPECT_EQ(PictureIndex(LastBackground()), 2) << "background of the drawn state";
  EXPECT_EQ(Surface().All<TextOp>().at(0).r.left, 34) << "caption of the current state";
}

TEST_F(ButtonPaintTest, FocusRectangleUsesTheScreensTwipsPerPixel) {
  button.Move(0, 0, 1200, 375);
  struct Case {
    double tpp;
    Rect r;
  };
  // The rectangle is set in 3 pixels from each edge. At 15 twips per pixel the button is 80 x 25,
  // giving 77 and 22; at 12 it is 100 x 31.25, giving 97 and 28.25, rounded to 28.
  for (const Case& c : {Case{15, {3, 3, 77, 22}}, Case{12, {3, 3, 97, 28}}}) {  // 375 / 12 - 3 = 28.25
    host.screen.tppX = host.screen.tppY = c.tpp;
    Clear();
    button.OnGotFocus();
    const auto focus = Surface().All<FocusOp>();
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].r, c.r) << c.tpp;
  }
}

TEST_F(ButtonPaintTest, TransparentBackStyleMasksWithThePictureOrThePaintedSurface) {
  button.Move(0, 0, 360, 270);
  button.BackPicture(Strip(72, 18));
  button.AutoSize(true);
  button.cBackStyle(0);
  EXPECT_EQ(host.mask, button.PictureForState(0));
  // With AutoSize the picture has exactly the button's size and can serve as the mask itself.
  // Without it the two may differ, so the mask becomes a separate surface filled from the button's
  // painted image.
  button.AutoSize(false);
  button.cMouseAction(1, true);
  ASSERT_NE(host.mask, nullptr);
  EXPECT_NE(host.mask, button.PictureForState(1)) << "a copy of the painted surface";
  const auto& copy = dynamic_cast<const RecordingCanvas&>(*host.mask);
  EXPECT_EQ(copy.All<BlitOp>().at(0).src, &button.Image());
  // An opaque button has no mask: the old one must be taken away from the host, or the button
  // would stay cut to its shape.
  button.cBackStyle(1);
  EXPECT_EQ(host.mask, nullptr);
}

}  // namespace
}  // namespace brek::test
