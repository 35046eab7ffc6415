// The cairo canvas's copies as the strip uses them: the hand-made copies
// between buffers must give the pixels that cairo itself gives.
#include <gtest/gtest.h>

#include <vector>

#include "backend/gtk/canvas_cairo.h"
#include "cairo_pixels.h"
#include "gtk_test_env.h"

namespace brek::test {
namespace {

// The colour the keyed cases leave out. It must stay equal to the Rgb(255, 0, 255) that the test
// passes to Blit.
constexpr std::uint32_t kKey = 0xFF00FF;

// An RGB24 image with the given rows of 0xRRGGBB pixels.
std::unique_ptr<gtk::CairoImage> MakeImage(const std::vector<std::vector<std::uint32_t>>& rows) {
  return std::make_unique<gtk::CairoImage>(MakeSurface(rows));
}

// E is Rgb(10, 20, 30), the same colour the later tests fill with, so a pixel that still equals E
// counts as untouched.
constexpr std::uint32_t A = 0x102030, B = 0x405060, C = 0x708090, D = 0xA0B0C0, E = 0x0A141E;  // E: the fill

TEST(TabStripCanvas, CopiesByHandMatchCairo) {
  // The two rows differ, so a copy that takes the wrong source row shows up.
  const auto image = MakeImage({{A, kKey, B, C, kKey, D}, {D, C, kKey, B, A, A}});
  struct Case {
    const char* what;
    Rect dst, src;
    bool keyed;
    // In "doubled", source columns 2 to 5 hold B, C, the key and D. Each covers two target pixels
    // and the key leaves the fill, which gives B B C C E E D D. In "halved", the target centres
    // fall at 1, 3 and 5 in the source, on pixel edges, and take pixels 0, 2 and 4.
    std::vector<std::uint32_t> row0;  // of the hand-made copy, 8 pixels
  } cases[] = {
      {"plain copy", {1, 0, 7, 2}, {0, 0, 6, 2}, false, {E, A, kKey, B, C, kKey, D, E}},
      {"key colour left out", {1, 0, 7, 2}, {0, 0, 6, 2}, true, {E, A, E, B, C, E, D, E}},
      {"doubled", {0, 0, 8, 2}, {2, 0, 6, 2}, true, {B, B, C, C, E, E, D, D}},
      {"one column stretched", {0, 0, 8, 2}, {3, 0, 4, 2}, false, {C, C, C, C, C, C, C, C}},
      {"starting left of the target", {-2, 0, 4, 2}, {0, 0, 6, 2}, true, {B, C, E, D, E, E, E, E}},
      {"source reaching past its image", {0, 0, 4, 2}, {4, 0, 8, 2}, false, {kKey, D, E, E, E, E, E, E}},
      {"halved: a centre on an edge takes the pixel before",
       {0, 0, 3, 2},
       {0, 0, 6, 2},
       false,
       {A, B, kKey, E, E, E, E, E}},
      {"rows doubled", {0, 0, 2, 4}, {0, 0, 2, 2}, false, {A, kKey, E, E, E, E, E, E}},
  };
  for (const Case& c : cases) {
    Pair p({8, 4});
    p.Blit(c.dst, *image, c.src, c.keyed ? std::optional<Color>(Rgb(255, 0, 255)) : std::nullopt);
    EXPECT_EQ(Row(p.buffer->CairoSurface(), 0), c.row0) << c.what;
    // The list above covers row 0. Comparing all four rows with cairo also catches a copy that
    // writes below a target two rows high.
    for (int y = 0; y < 4; ++y)
      EXPECT_EQ(Row(p.buffer->CairoSurface(), y), Row(p.plain.Get(), y)) << c.what << " row " << y;
  }
}

TEST(TabStripCanvas, ClippedCopiesKeepToTheClip) {
  const auto image = MakeImage({{A, B, C, D}});
  auto buffer = gtk::CairoCanvas::CreateBuffer({4, 1});
  buffer->FillRect({0, 0, 4, 1}, Rgb(10, 20, 30));
  // The right edge is excluded, so the clip covers x = 1 and 2, and the four-pixel copy may change
  // just those two.
  buffer->SetClip(Rect{1, 0, 3, 1});
  buffer->Blit({0, 0, 4, 1}, *image, {0, 0, 4, 1});
  buffer->SetClip(std::nullopt);
  EXPECT_EQ(Row(buffer->CairoSurface(), 0), (std::vector<std::uint32_t>{E, B, C, E}));
}

TEST(TabStripCanvas, CaptionsAreDrawnOnceAndCopiedTheSameWay) {
  GtkTestApp();
  plat::FontSpec bold;
  bold.weight = 700;
  Pair p({120, 30});
  const Rect r{10, 2, 110, 28};
  // Antialiased edges grow stronger with each drawing, so both canvases must get the caption the
  // same number of times. The second round repeats text, font and colour exactly.
  for (int i = 0; i < 2; ++i) {
    p.buffer->DrawText("Tab caption", r, bold, Rgb(4, 96, 163),
                       plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine);
    p.viaCairo->DrawText("Tab caption", r, bold, Rgb(4, 96, 163),
                         plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine);
  }
  int inked = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) {
      const std::uint32_t hand = PixelOf(p.buffer->CairoSurface(), x, y);
      const std::uint32_t cairo = PixelOf(p.plain.Get(), x, y);
      // Blue, green and red are compared one at a time, and each may differ by one step of
      // rounding.
      for (int shift = 0; shift <= 16; shift += 8)
        ASSERT_LE(
            std::abs(static_cast<int>((hand >> shift) & 255) - static_cast<int>((cairo >> shift) & 255)), 1)
            << x << "," << y;
      if (hand != E) {
        ++inked;
        EXPECT_TRUE(x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            << "ink outside at " << x << "," << y;
      }
    }
  // Two blank canvases would agree everywhere, so some ink is required.
  EXPECT_GT(inked, 20);
}

TEST(TabStripCanvas, TextCutWithAnEllipsisStaysInItsRectangle) {
  GtkTestApp();
  auto buffer = gtk::CairoCanvas::CreateBuffer({200, 30});
  buffer->FillRect({0, 0, 200, 30}, Rgb(10, 20, 30));
  const Rect r{20, 0, 60, 25};
  buffer->DrawText("A caption far too long for its tab", r, plat::FontSpec{}, Rgb(0, 0, 0),
                   plat::kTextEndEllipsis);
  int inked = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x)
      if (PixelOf(buffer->CairoSurface(), x, y) != E) {
        ++inked;
        EXPECT_TRUE(x >= r.left && x < r.right && y < r.bottom) << x << "," << y;
      }
  // With no ink at all, the check inside the loop would never run and the test would pass.
  EXPECT_GT(inked, 10);
}

}  // namespace
}  // namespace brek::test
