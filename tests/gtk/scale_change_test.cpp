// A window whose scale changes while it lives (moved to a monitor of another
// scale) draws every picture from the artwork set of its new scale, at that
// scale, and keeps its layout in logical pixels. Under Xvfb the scale is
// fixed for the process, so the tests draw on canvases of each scale and
// drive the window parts' own scale-change handlers with the new scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backend/gtk/button_host.h"
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/device_scale.h"
#include "backend/gtk/frame_host.h"
#include "backend/gtk/gtk_form.h"
#include "backend/gtk/image_decode.h"
#include "backend/gtk/tabstrip_host.h"
#include "backend/gtk/window_extras.h"
#include "cairo_pixels.h"
#include "controls/scale.h"
#include "gtk_test_env.h"

// After every header that names X's key events as members.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace brek::test {
namespace {

constexpr int kCloseStrip = 103;  // BITMAP: three states side by side
constexpr int kRoundSkin = 107;   // BITMAP: the rounded tab skin
constexpr int kFrame = 108;       // BITMAP: the title frame
constexpr int kSplash = 102;      // PNG, with transparent parts

std::uint32_t PixbufRgb(GdkPixbuf* p, int x, int y) {
  const guchar* px = gdk_pixbuf_read_pixels(p) +
                     static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(p) +
                     static_cast<std::ptrdiff_t>(x) * gdk_pixbuf_get_n_channels(p);
  return (std::uint32_t{px[0]} << 16) | (std::uint32_t{px[1]} << 8) | px[2];
}

// The picture of the artwork set drawn for `scale` (1 or 2), in its own
// pixels, straight from the program's resources.
struct ArtworkSet {
  gtk::GObjectPtr<GdkPixbuf> pixbuf;
};
ArtworkSet SetOf(const char* type, int id, int scale) {
  const auto bytes = GtkTestApp().FindResource(scale::ResourceType(type, scale * 100), id);
  EXPECT_TRUE(bytes) << type << " " << id << ": the program carries the set for " << scale;
  ArtworkSet set;
  if (bytes) set.pixbuf = gtk::DecodePixbuf(*bytes);
  EXPECT_TRUE(set.pixbuf) << type << " " << id;
  return set;
}

// Device pixels of the surface in `area` (device pixels, from its top left)
// that differ from the set's pixels at the same place offset by `from`.
int Mismatches(cairo_surface_t* s, GdkPixbuf* set, Size area, Point from = {}) {
  int wrong = 0;
  for (int y = 0; y < area.cy; ++y)
    for (int x = 0; x < area.cx; ++x) wrong += PixelOf(s, x, y) != PixbufRgb(set, from.x + x, from.y + y);
  return wrong;
}

cairo_surface_t* SurfaceOf(const plat::Surface& s) {
  return dynamic_cast<const gtk::CairoSource&>(s).CairoSurface();
}

// What the widget shows on a screen of `scale`: its draw handlers run on a
// surface of that device scale, as GTK runs them for a window on such a screen.
gtk::CairoSurfacePtr DrawnAt(GtkWidget* widget, int scale) {
  EXPECT_TRUE(PumpUntilFrameDone(widget));  // the widget's size and place are settled first
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  gtk::CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w * scale, h * scale));
  cairo_surface_set_device_scale(s.Get(), scale, scale);
  gtk::CairoPtr cr(cairo_create(s.Get()));
  gtk_widget_draw(widget, cr.Get());
  cairo_surface_flush(s.Get());
  return s;
}

TEST(ScaleChange, EachCanvasDrawsAPictureFromTheSetOfItsOwnScale) {
  gtk::CairoGraphics graphics(GtkTestApp());
  const auto picture = graphics.LoadBitmapResource(kRoundSkin);
  ASSERT_TRUE(picture);
  const ArtworkSet set1 = SetOf("BITMAP", kRoundSkin, 1), set2 = SetOf("BITMAP", kRoundSkin, 2);
  const Size size = picture->GetSize();
  ASSERT_EQ(size.cx * 2, gdk_pixbuf_get_width(set2.pixbuf.Get()));
  // The 2x artwork is not the 1x picture drawn up: a canvas that doubled
  // the 1x pixels would show.
  int differ = 0;
  for (int y = 0; y < size.cy * 2; ++y)
    for (int x = 0; x < size.cx * 2; ++x)
      differ += PixbufRgb(set2.pixbuf.Get(), x, y) != PixbufRgb(set1.pixbuf.Get(), x / 2, y / 2);
  ASSERT_GT(differ, 0);

  // One picture, drawn on buffers and window canvases of one scale, then of
  // another, then of the first again.
  const Rect whole{0, 0, size.cx, size.cy};
  for (const int scale : {1, 2, 1, 2}) {
    Pair p(size, scale);
    p.Blit(whole, *picture, whole, std::nullopt);
    GdkPixbuf* set = (scale == 2 ? set2 : set1).pixbuf.Get();
    const Size device{size.cx * scale, size.cy * scale};
    EXPECT_EQ(Mismatches(p.buffer->CairoSurface(), set, device), 0) << "buffer at " << scale;
    EXPECT_EQ(Mismatches(p.plain.Get(), set, device), 0) << "window canvas at " << scale;
  }
  EXPECT_EQ(picture->GetSize(), size);
}

class ScaleChangeWindow : public testing::Test {
 protected:
  ScaleChangeWindow() : m_graphics(GtkTestApp()), m_factory(m_graphics) {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(m_window), 300, 120);
    gtk_window_move(GTK_WINDOW(m_window), 700, 500);
    gtk_widget_show(m_window);
    EXPECT_TRUE(PumpUntilFrameDone(m_window));
  }
  ~ScaleChangeWindow() override {
    gtk_widget_destroy(m_window);
    PumpUntilSettled();
  }
  ScaleChangeWindow(const ScaleChangeWindow&) = delete;
  ScaleChangeWindow& operator=(const ScaleChangeWindow&) = delete;
  WindowHandle Host() const { return reinterpret_cast<WindowHandle>(m_window); }

  gtk::CairoGraphics m_graphics;
  gtk::GtkControlFactory m_factory;
  GtkWidget* m_window = nullptr;
};

TEST_F(ScaleChangeWindow, AButtonIsMadeAgainFromTheSetOfItsWindowsNewScale) {
  const auto button = m_factory.CreateiButton(Host());
  button->cBackStyle(1);  // opaque: the surface shows the state picture as it is
  button->AutoSize(true);
  button->BackPicture(m_factory.Pictures().LoadPicture("BITMAP", kCloseStrip));
  ASSERT_TRUE(button->PicturesReady());
  auto& site = dynamic_cast<gtk::GtkButtonSite&>(button->Site());
  const Size logical = button->Image().GetSize();
  const Size twips = button->SizeTwips();
  for (const int scale : {2, 1, 2}) {
    site.ScaleChanged(scale);
    cairo_surface_t* s = SurfaceOf(button->Image());
    EXPECT_EQ(gtk::SurfaceScale(s), scale);
    EXPECT_EQ(button->Image().GetSize(), logical);
    EXPECT_EQ(button->SizeTwips(), twips);
    // The drawn state's third of the strip, from the set of this scale.
    const ArtworkSet set = SetOf("BITMAP", kCloseStrip, scale);
    const Point from{button->DrawnState() * logical.cx * scale, 0};
    EXPECT_EQ(Mismatches(s, set.pixbuf.Get(), {logical.cx * scale, logical.cy * scale}, from), 0)
        << "at " << scale;
    // And so the widget shows it on a screen of that scale.
    const gtk::CairoSurfacePtr shown = DrawnAt(site.Widget(), scale);
    EXPECT_EQ(Mismatches(shown.Get(), set.pixbuf.Get(), {logical.cx * scale, logical.cy * scale}, from), 0)
        << "shown at " << scale;
  }
}

TEST_F(ScaleChangeWindow, TheTitleFrameIsMadeAgainFromTheSetOfItsWindowsNewScale) {
  // Made as the factory makes it, with the site at hand.
  auto owned = std::make_unique<gtk::GtkFrameSite>(m_window, m_graphics);
  gtk::GtkFrameSite& site = *owned;
  const auto frame = std::make_unique<BForm>(std::move(owned));
  site.Attach(frame.get());
  frame->Move(0, 0, 4500, 500);
  const Size logical = frame->Image().GetSize();
  for (const int scale : {2, 1}) {
    site.ScaleChanged(scale);
    cairo_surface_t* s = SurfaceOf(frame->Image());
    EXPECT_EQ(gtk::SurfaceScale(s), scale);
    EXPECT_EQ(frame->Image().GetSize(), logical);
    // The left corner comes from the frame picture's top left, above and
    // before where the caption starts.
    const ArtworkSet set = SetOf("BITMAP", kFrame, scale);
    EXPECT_EQ(Mismatches(s, set.pixbuf.Get(), {9 * scale, 9 * scale}), 0) << "at " << scale;
  }
}

TEST_F(ScaleChangeWindow, APictureChildShowsTheSetOfTheScaleItIsDrawnAt) {
  plat::FormOptions options;
  options.clientSize = {200, 100};
  const auto form = GtkTestApp().CreateForm(options, nullptr);
  const auto picture = form->AddPicture({10, 10, 53, 28}, kCloseStrip, Rgb(255, 255, 255), {});
  form->Show();
  auto* widget = reinterpret_cast<GtkWidget*>(picture->Handle());
  for (const int scale : {2, 1, 2}) {
    const gtk::CairoSurfacePtr shown = DrawnAt(widget, scale);
    const ArtworkSet set = SetOf("BITMAP", kCloseStrip, scale);
    EXPECT_EQ(Mismatches(shown.Get(), set.pixbuf.Get(), {43 * scale, 18 * scale}), 0) << "at " << scale;
  }
}

TEST_F(ScaleChangeWindow, TheTabStripsBuffersAreMadeAgainAtItsWindowsNewScale) {
  gtk::GtkTabStripHost host(m_graphics);
  gtk::PlaceChild(m_window, host.Widget(), {0, 0});
  host.Strip().ReadProperties(plat::PropertyBag{});  // as a window's design gives it
  host.SetWidth(240);
  host.Strip().LockReDraw(false);
  gtk_widget_show(host.Widget());
  PumpUntil([&] { return host.ScaleWidth() == 240; });
  const gtk::CairoSurfacePtr first = DrawnAt(host.Widget(), 1);
  const int w = cairo_image_surface_get_width(first.Get()), h = cairo_image_surface_get_height(first.Get());
  ASSERT_GT(w * h, 0);

  host.ScaleChanged(2);
  const gtk::CairoSurfacePtr doubled = DrawnAt(host.Widget(), 2);
  ASSERT_EQ(cairo_image_surface_get_width(doubled.Get()), 2 * w);
  // Drawn from the 2x skin at 2x, not the 1x strip drawn up: some device
  // pixel differs from its logical pixel at 1x.
  int differ = 0;
  for (int y = 0; y < 2 * h; ++y)
    for (int x = 0; x < 2 * w; ++x)
      differ += PixelOf(doubled.Get(), x, y) != PixelOf(first.Get(), x / 2, y / 2);
  EXPECT_GT(differ, 0);

  // Back at 1x, the same pixels as before: the layout did not move.
  host.ScaleChanged(1);
  const gtk::CairoSurfacePtr again = DrawnAt(host.Widget(), 1);
  ASSERT_EQ(cairo_image_surface_get_width(again.Get()), w);
  for (int y = 0; y < h; ++y) EXPECT_EQ(Row(again.Get(), y), Row(first.Get(), y)) << "row " << y;
}

// The window's input shape, in device pixels.
gtk::CairoRegionPtr InputShape(GtkWidget* window) {
  GdkWindow* gw = gtk_widget_get_window(window);
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gw)),
                                          GDK_WINDOW_XID(gw), ShapeInput, &count, &ordering);
  gtk::CairoRegionPtr region(cairo_region_create());
  for (int i = 0; i < count; ++i) {
    const cairo_rectangle_int_t r{rects[i].x, rects[i].y, rects[i].width, rects[i].height};
    cairo_region_union_rectangle(region.Get(), &r);
  }
  if (rects) XFree(rects);
  return region;
}

// The extents of the window's input shape, in device pixels.
cairo_rectangle_int_t InputExtents(GtkWidget* window) {
  cairo_rectangle_int_t extents{};
  cairo_region_get_extents(InputShape(window).Get(), &extents);
  return extents;
}

// The covered (not fully transparent) pixels' extents of a picture.
cairo_rectangle_int_t CoveredExtents(GdkPixbuf* p) {
  int left = gdk_pixbuf_get_width(p), top = gdk_pixbuf_get_height(p), right = 0, bottom = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(p); ++y)
    for (int x = 0; x < gdk_pixbuf_get_width(p); ++x) {
      const guchar* px = gdk_pixbuf_read_pixels(p) +
                         static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(p) +
                         static_cast<std::ptrdiff_t>(x) * gdk_pixbuf_get_n_channels(p);
      if (px[3] == 0) continue;
      left = std::min(left, x), top = std::min(top, y);
      right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
    }
  return {left, top, right - left, bottom - top};
}

TEST_F(ScaleChangeWindow, ALayeredWindowTakesItsPictureAndShapeAtOnceAtTheNewScale) {
  gtk::GtkForm form(plat::FormOptions{}, nullptr);
  form.ShowLayeredPng(kSplash);
  form.Show();
  GtkWidget* window = GTK_WIDGET(form.Toplevel());
  ASSERT_TRUE(PumpUntilFrameDone(window));
  int w = 0, h = 0;
  gtk_window_get_size(form.Toplevel(), &w, &h);
  for (const int scale : {2, 1, 2}) {
    form.ScaleChanged(scale);
    EXPECT_EQ(form.Scale(), scale);
    const ArtworkSet set = SetOf("PNG", kSplash, scale);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(set.pixbuf.Get()));
    // The shape is cut from the new set's pixels, in device pixels, without
    // waiting for anything else to happen.
    const cairo_rectangle_int_t shape = InputExtents(window), covered = CoveredExtents(set.pixbuf.Get());
    EXPECT_EQ(shape.x, covered.x) << "at " << scale;
    EXPECT_EQ(shape.y, covered.y) << "at " << scale;
    EXPECT_EQ(shape.width, covered.width) << "at " << scale;
    EXPECT_EQ(shape.height, covered.height) << "at " << scale;
    // It shows the new set's pixels, pixel for pixel where they are opaque.
    const gtk::CairoSurfacePtr shown = DrawnAt(window, scale);
    GdkPixbuf* p = set.pixbuf.Get();
    int opaque = 0, wrong = 0;
    for (int y = 0; y < gdk_pixbuf_get_height(p); ++y)
      for (int x = 0; x < gdk_pixbuf_get_width(p); ++x) {
        if (gdk_pixbuf_read_pixels(
                p)[static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(p) + x * 4 + 3] != 255)
          continue;
        ++opaque;
        wrong += PixelOf(shown.Get(), x, y) != PixbufRgb(p, x, y);
      }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(wrong, 0) << "at " << scale;
    // The window keeps its size in logical pixels.
    int nw = 0, nh = 0;
    gtk_window_get_size(form.Toplevel(), &nw, &nh);
    EXPECT_EQ(nw, w);
    EXPECT_EQ(nh, h);
  }
}

TEST_F(ScaleChangeWindow, AColourKeyedWindowsOutlineFollowsItsPicturesAtTheNewScale) {
  constexpr Color kKey = Rgb(254, 254, 254);
  constexpr int kLoginClose = 202;  // a picture on the key colour
  const Rect bounds{10, 6, 50, 47};
  plat::FormOptions options;
  options.clientSize = {80, 60};
  gtk::GtkForm form(options, nullptr);
  form.SetBackColor(kKey);
  const auto picture = form.AddPicture(bounds, kLoginClose, kKey, {});
  form.SetColorKey(kKey);
  form.Show();
  GtkWidget* window = GTK_WIDGET(form.Toplevel());
  ASSERT_TRUE(PumpUntilFrameDone(window));
  for (const int scale : {2, 1, 2}) {
    form.ScaleChanged(scale);
    // What the key leaves of the set for this scale, at the picture's place
    // in device pixels.
    const ArtworkSet set = SetOf("BITMAP", kLoginClose, scale);
    GdkPixbuf* p = set.pixbuf.Get();
    gtk::CairoRegionPtr expected(cairo_region_create());
    for (int y = 0; y < gdk_pixbuf_get_height(p); ++y)
      for (int x = 0; x < gdk_pixbuf_get_width(p); ++x)
        if (PixbufRgb(p, x, y) != 0xFEFEFE) {
          const cairo_rectangle_int_t px{bounds.left * scale + x, bounds.top * scale + y, 1, 1};
          cairo_region_union_rectangle(expected.Get(), &px);
        }
    ASSERT_FALSE(cairo_region_is_empty(expected.Get()));
    EXPECT_TRUE(cairo_region_equal(InputShape(window).Get(), expected.Get())) << "at " << scale;
  }
}

TEST_F(ScaleChangeWindow, AWindowsSizeNoticeComesAgainWhenItsScaleChanges) {
  // The form paints its persistent surface and places its parts on a size
  // notice: after a change of scale the same size is announced again.
  gtk::GtkWindowExtras extras(m_graphics);
  std::vector<Size> notices;
  const auto watch = extras.WatchSize(Host(), [&](Size s) { notices.push_back(s); });
  gtk_widget_queue_resize(m_window);
  ASSERT_TRUE(PumpUntil([&] { return !notices.empty(); }));
  ASSERT_TRUE(PumpUntilFrameDone(m_window));  // every notice of that resize is in
  const Size size = notices.back();
  notices.clear();
  g_object_notify(G_OBJECT(gtk::ChildContainerOf(m_window)), "scale-factor");
  ASSERT_TRUE(PumpUntil([&] { return !notices.empty(); }));
  EXPECT_EQ(notices.back(), size);
}

}  // namespace
}  // namespace brek::test
