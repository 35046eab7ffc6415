// Drawing at GTK's scale factor: buffers of two (or three) device pixels per
// logical pixel, pictures of the artwork set for the scale, text at the
// device resolution, and window shapes in device pixels.
#include "backend/gtk/device_scale.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <set>
#include <vector>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/owned_widget.h"
#include "backend/gtk/shape_region.h"
#include "cairo_pixels.h"
#include "gtk_test_env.h"

namespace brek::test {
namespace {

constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::uint32_t A = 0x102030, B = 0x405060, C = 0x708090, D = 0xA0B0C0, E = 0x0A141E;  // E: the fill

TEST(DeviceScale, BuffersKeepLogicalSizesOverDevicePixels) {
  const auto buffer = gtk::CairoCanvas::CreateBuffer({5, 3}, 2);
  EXPECT_EQ(buffer->GetSize(), (Size{5, 3}));
  EXPECT_EQ(cairo_image_surface_get_width(buffer->CairoSurface()), 10);
  EXPECT_EQ(cairo_image_surface_get_height(buffer->CairoSurface()), 6);
  // A logical rectangle fills its device pixels.
  buffer->FillRect({1, 1, 2, 2}, Rgb(0x40, 0x50, 0x60));
  EXPECT_EQ(Row(buffer->CairoSurface(), 2), (std::vector<std::uint32_t>{0, 0, B, B, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Row(buffer->CairoSurface(), 1), std::vector<std::uint32_t>(10, 0));
}

TEST(DeviceScale, CopiesOfEachSetLandOnDevicePixelsAsCairoPutsThem) {
  // One picture in device pixels: as a 2x set picture (2 x 1 logical) and
  // as a 1x one (4 x 2 logical).
  const std::vector<std::vector<std::uint32_t>> pixels = {{A, kKey, B, C}, {D, C, kKey, B}};
  struct Case {
    const char* what;
    int bufferScale;
    double setScale;
    Rect dst, src;
    bool keyed;
    std::vector<std::uint32_t> row0;  // of the hand-made copy
  } cases[] = {
      {"the 2x set at 200 %: pixel for pixel",
       2,
       2.0,
       {0, 0, 2, 1},
       {0, 0, 2, 1},
       false,
       {A, kKey, B, C, E, E}},
      {"keyed, pixel for pixel", 2, 2.0, {1, 0, 3, 1}, {0, 0, 2, 1}, true, {E, E, A, E, B, C}},
      {"the 1x set at 200 %: pixels doubled",
       2,
       1.0,
       {0, 0, 3, 1},
       {1, 0, 4, 1},
       false,
       {kKey, kKey, B, B, C, C}},
      {"the 2x set at 300 %: drawn up",
       3,
       2.0,
       {0, 0, 2, 1},
       {0, 0, 2, 1},
       false,
       {A, A, kKey, B, B, C, E, E, E}},
  };
  for (const Case& c : cases) {
    const Size logical{static_cast<int>(4 / c.setScale), static_cast<int>(2 / c.setScale)};
    const gtk::CairoImage image(MakeSurface(pixels), c.setScale, logical);
    Pair p({3, 1}, c.bufferScale);
    p.Blit(c.dst, image, c.src, c.keyed ? std::optional<Color>(Rgb(255, 0, 255)) : std::nullopt);
    EXPECT_EQ(Row(p.buffer->CairoSurface(), 0), c.row0) << c.what;
    // Where a device pixel's centre falls exactly on a source pixel's edge
    // (3 / 2 does that), cairo's fixed-point matrix may land on either
    // side; whole ratios agree exactly.
    if (c.bufferScale % static_cast<int>(c.setScale) != 0) continue;
    for (int y = 0; y < c.bufferScale; ++y)
      EXPECT_EQ(Row(p.buffer->CairoSurface(), y), Row(p.plain.Get(), y)) << c.what << " row " << y;
  }
}

TEST(DeviceScale, TextIsDrawnAtTheDeviceResolution) {
  GtkTestApp();
  const Rect r{2, 2, 118, 28};
  const unsigned format = plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine;
  Pair p({120, 30}, 2);
  p.buffer->DrawText("Tab caption", r, {}, Rgb(4, 96, 163), format);
  p.viaCairo->DrawText("Tab caption", r, {}, Rgb(4, 96, 163), format);
  cairo_surface_t* s = p.buffer->CairoSurface();
  // Glyph edges fall inside 2 x 2 blocks: the text was not drawn at 1x and
  // doubled. The hand-made blend gives cairo's pixels.
  int split = 0, inked = 0;
  for (int y = 0; y < 60; y += 2)
    for (int x = 0; x < 240; x += 2) {
      const std::set<std::uint32_t> block{PixelOf(s, x, y), PixelOf(s, x + 1, y), PixelOf(s, x, y + 1),
                                          PixelOf(s, x + 1, y + 1)};
      split += block.size() > 1;
      inked += block != std::set<std::uint32_t>{E};
    }
  EXPECT_GT(inked, 20);
  EXPECT_GT(split, 20);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 240; ++x) {
      const std::uint32_t hand = PixelOf(s, x, y), cairo = PixelOf(p.plain.Get(), x, y);
      for (int shift = 0; shift <= 16; shift += 8)
        ASSERT_LE(
            std::abs(static_cast<int>((hand >> shift) & 255) - static_cast<int>((cairo >> shift) & 255)), 1)
            << x << "," << y;
    }
}

TEST(DeviceScale, PicturesComeFromTheSetTheScalePicks) {
  GtkTestApp();
  struct Case {
    const char* type;
    int id, scale;
    double set;
    int width;
  } cases[] = {
      {"BITMAP", 107, 1, 1.0, 421},  // the rounded tab skin
      {"BITMAP", 107, 2, 2.0, 842},
      {"BITMAP", 107, 3, 2.0, 842},  // beyond the largest set: the 2x set, drawn up
      {"PNG", 102, 2, 2.0, 712},     // the splash
      {"ICON", 101, 2, 1.0, 0},      // no scaled set: the 1x resource
  };
  for (const Case& c : cases) {
    const auto picture =
        gtk::CairoImage::FromResource(GtkTestApp(), c.type, c.id, gtk::PixelKind::Alpha, c.scale);
    ASSERT_TRUE(picture) << c.type << " " << c.id;
    cairo_surface_t* set = picture->SurfaceAt(c.scale);
    EXPECT_EQ(gtk::SurfaceScale(set), c.set) << c.type << " " << c.id << " at " << c.scale;
    if (c.width) {
      EXPECT_EQ(cairo_image_surface_get_width(set), c.width) << c.type << " " << c.id;
      EXPECT_EQ(picture->GetSize().cx, static_cast<int>(c.width / c.set));
    }
  }
}

TEST(DeviceScale, WindowShapesAreSetInDevicePixels) {
  GtkTestApp();
  gtk::OwnedWidget window(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(GTK_WINDOW(window.Get()), 40, 30);
  gtk_widget_realize(window.Get());
  GdkWindow* gw = gtk_widget_get_window(window.Get());
  // Rectangles no logical pixel grid of two would give.
  gtk::CairoRegionPtr region(cairo_region_create());
  const cairo_rectangle_int_t odd[] = {{1, 1, 3, 5}, {7, 2, 9, 1}};
  for (const auto& r : odd) cairo_region_union_rectangle(region.Get(), &r);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gw));
  for (const gtk::ShapeKind kind : {gtk::ShapeKind::Outline, gtk::ShapeKind::Input}) {
    gtk::SetDeviceShape(gw, kind, region.Get());
    int count = 0, ordering = 0;
    XRectangle* rects =
        XShapeGetRectangles(display, GDK_WINDOW_XID(gw),
                            kind == gtk::ShapeKind::Outline ? ShapeBounding : ShapeInput, &count, &ordering);
    gtk::CairoRegionPtr back(cairo_region_create());
    for (int i = 0; i < count; ++i) {
      const cairo_rectangle_int_t r{rects[i].x, rects[i].y, rects[i].width, rects[i].height};
      cairo_region_union_rectangle(back.Get(), &r);
    }
    if (rects) XFree(rects);
    EXPECT_TRUE(cairo_region_equal(back.Get(), region.Get())) << static_cast<int>(kind);
    // Taken away, the whole window counts again.
    gtk::SetDeviceShape(gw, kind, nullptr);
    rects =
        XShapeGetRectangles(display, GDK_WINDOW_XID(gw),
                            kind == gtk::ShapeKind::Outline ? ShapeBounding : ShapeInput, &count, &ordering);
    ASSERT_EQ(count, 1);
    EXPECT_GE(rects[0].width, 40);
    XFree(rects);
  }
}

}  // namespace
}  // namespace brek::test
