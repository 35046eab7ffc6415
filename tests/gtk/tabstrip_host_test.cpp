// The tab strip on the Linux backend for real: drawn from the skin
// bitmaps, driven with xdotool, hosting GTK windows as pages.
#include "backend/gtk/tabstrip_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "backend/gtk/canvas_cairo.h"
#include "gtk_test_env.h"
#include "tabstrip/tab_item.h"

namespace brek::test {
namespace {

// A page: a window holding an area painted in one colour.
class ColourPage final : public ITabForm {
 public:
  explicit ColourPage(unsigned rgb) : m_rgb(rgb) {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    g_signal_connect(area, "draw", G_CALLBACK(OnDraw), this);
    gtk_container_add(GTK_CONTAINER(m_window), area);
    gtk_widget_show(area);
    content = area;
    g_object_add_weak_pointer(G_OBJECT(content), reinterpret_cast<gpointer*>(&content));
  }
  ~ColourPage() override {
    if (content) g_object_remove_weak_pointer(G_OBJECT(content), reinterpret_cast<gpointer*>(&content));
    if (m_window) gtk_widget_destroy(m_window);
  }
  WindowHandle hWnd() const override { return reinterpret_cast<WindowHandle>(m_window); }
  void Initialize(IuTab&, const std::shared_ptr<CTabItem>& it) override { item = it; }
  void RefreshPage() override {}
  void Unload() override {
    if (!m_window) return;
    gtk_widget_destroy(m_window);
    m_window = nullptr;
    ++unloads;
    item.reset();
  }

  GtkWidget* content = nullptr;  // cleared when the widget is gone
  int unloads = 0;
  std::shared_ptr<CTabItem> item;

 private:
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    const unsigned rgb = static_cast<ColourPage*>(self)->m_rgb;
    cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
    cairo_paint(cr);
    return TRUE;
  }
  unsigned m_rgb;
  GtkWidget* m_window;
};

// The skin bitmap as the program carries it, for expected pixels.
class Skin {
 public:
  explicit Skin(int id) {
    const auto bytes = GtkTestApp().FindResource("BITMAP", id);
    if (bytes)
      m_image = gtk::DecodeImage(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
  }
  bool Ok() const { return m_image != nullptr; }
  unsigned Pixel(int x, int y) const {
    cairo_surface_t* s = m_image->CairoSurface();
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
  }

 private:
  std::unique_ptr<gtk::CairoImage> m_image;
};

constexpr unsigned kKey = 0xFF00FF;
constexpr unsigned kPageColours[] = {0xC03020, 0x20A040, 0x2040C0};

bool Near(unsigned a, unsigned b, int tolerance = 2) {
  for (int shift = 0; shift <= 16; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance)
      return false;
  return true;
}

// A window with the strip at the top (600 wide) and a 600 x 200 container below.
class StripWindow {
 public:
  explicit StripWindow(std::int32_t style) : m_graphics(GtkTestApp()), m_host(m_graphics) {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
    gtk_window_move(GTK_WINDOW(m_window), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(m_window), 640, 300);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(m_window), fixed);
    gtk_fixed_put(GTK_FIXED(fixed), m_host.Widget(), 0, 0);
    m_container = gtk_fixed_new();
    gtk_widget_set_size_request(m_container, 600, 200);
    gtk_fixed_put(GTK_FIXED(fixed), m_container, 0, 40);
    plat::PropertyBag bag;
    bag.WriteProperty("TabStyle", style, std::int32_t{0});
    Strip().ReadProperties(bag);
    m_host.SetWidth(600);
    Strip().SethContainerWnd(reinterpret_cast<WindowHandle>(m_container));
    Strip().LockReDraw(false);
    for (unsigned colour : kPageColours) {
      pages.push_back(std::make_shared<ColourPage>(colour));
      Strip().TabItems().Add("Tab" + std::to_string(pages.size()), pages.back(),
                             "k" + std::to_string(pages.size()));
    }
    RunX("xdotool mousemove 1200 1000");  // the pointer starts away from the strip
    gtk_widget_show_all(m_window);
    PumpUntil([&] { return gtk_widget_get_mapped(m_host.Widget()) && m_host.ScaleWidth() == 600; });
    PumpFor(150);
  }
  ~StripWindow() {
    for (auto& page : pages) page->item.reset();
    gtk_widget_destroy(m_window);
  }
  uTab& Strip() { return m_host.Strip(); }
  gtk::GtkTabStripHost& Host() { return m_host; }
  // The screen position of a point of the strip.
  Point Screen(int x, int y) const {
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(m_host.Widget()), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(m_host.Widget(), &a);
    if (!gtk_widget_get_has_window(m_host.Widget())) {
      ox += a.x;
      oy += a.y;
    }
    return {ox + x, oy + y};
  }
  unsigned StripPixel(int x, int y) const {
    const Point p = Screen(x, y);
    return ScreenPixel(p.x, p.y);
  }
  unsigned ContainerPixel(int x, int y) const { return StripPixel(x, 40 + y); }
  void MoveTo(int x, int y) {
    const Point p = Screen(x, y);
    // GDK holds the newest motion back until another event arrives: pass
    // the point one pixel to the right first, so that the motion that the
    // strip gets is one pixel from the target.
    RunX("xdotool mousemove " + std::to_string(p.x + 1) + " " + std::to_string(p.y) + " mousemove " +
         std::to_string(p.x) + " " + std::to_string(p.y));
    PumpFor(150);
  }
  void Click(int x, int y) {
    MoveTo(x, y);
    RunX("xdotool click 1");
    PumpFor(200);
  }
  std::vector<std::shared_ptr<ColourPage>> pages;

 private:
  gtk::CairoGraphics m_graphics;
  gtk::GtkTabStripHost m_host;
  GtkWidget* m_window;
  GtkWidget* m_container;
};

// What a tab picture pixel shows: the skin's pixel, or the background
// column where the skin is transparent.
unsigned Expected(const Skin& skin, int pictureX, int backgroundRow, int y) {
  const unsigned p = skin.Pixel(pictureX, y);
  return p == kKey ? skin.Pixel(0, backgroundRow) : p;
}

TEST(GtkTabStrip, FlatStripShowsTheSkinRegions) {
  Skin skin(106);
  ASSERT_TRUE(skin.Ok());
  StripWindow w(0);
  w.Strip().SetSelected(1);
  PumpFor(100);
  // Tabs of 108 at Left 14, 122, 230: strip x 54, 162, 270. The left piece
  // of each picture starts 14 pixels before, unstretched; the centre too
  // at this width.
  EXPECT_TRUE(Near(w.StripPixel(10, 12), skin.Pixel(0, 12))) << "background in the margin";
  EXPECT_TRUE(Near(w.StripPixel(590, 3), skin.Pixel(0, 3))) << "background right of the tabs";
  for (int y : {2, 12, 22}) {
    EXPECT_TRUE(Near(w.StripPixel(40 + 5, y), Expected(skin, 1 + 5, y, y))) << "tab 0 left piece, row " << y;
    EXPECT_TRUE(Near(w.StripPixel(54 + 3, y), Expected(skin, 1 + 17, y, y))) << "tab 0 centre, row " << y;
    EXPECT_TRUE(Near(w.StripPixel(162 + 3, y), Expected(skin, 245 + 17, y, y)))
        << "selected tab 1, row " << y;
  }
  // Close glyphs at Left + Width - 24, row 6: normal on tab 0, selected on tab 1.
  for (auto [x, glyph] : {std::pair{40 + 98, 379}, std::pair{40 + 206, 367}}) {
    for (auto [gx, gy] : {std::pair{6, 6}, std::pair{2, 2}}) {
      const unsigned s = skin.Pixel(glyph + gx, gy);
      if (s != kKey) {
        EXPECT_TRUE(Near(w.StripPixel(x + gx, 6 + gy), s)) << "glyph " << glyph;
      }
    }
  }
}

TEST(GtkTabStrip, RoundedStripShowsTheSkinRegions) {
  Skin skin(107);
  ASSERT_TRUE(skin.Ok());
  StripWindow w(1);
  w.Strip().SetSelected(0);
  PumpFor(100);
  EXPECT_EQ(w.Host().ScaleWidth(), 600);
  // Three tabs of (600 - 40 - 15) / 3 = 181.67 -> 182 at Left 0, 187, 374.
  ASSERT_EQ(w.Strip().TabItems().Item(1)->Left(), 187);
  for (int y : {3, 13, 20}) {
    const int bgRow = (2 * y + 1) * 28 / 64;  // the 28-row column stretched to 32
    EXPECT_TRUE(Near(w.StripPixel(40 + 0 + 4, y), Expected(skin, 249 + 4, bgRow, y), 4))
        << "selected, row " << y;
    EXPECT_TRUE(Near(w.StripPixel(40 + 187 + 4, y), Expected(skin, 1 + 4, bgRow, y), 4))
        << "tab 1, row " << y;
  }
  // Rows 26..31 below the tabs show the background.
  EXPECT_TRUE(Near(w.StripPixel(100, 29), skin.Pixel(0, (2 * 29 + 1) * 28 / 64), 4));
}

TEST(GtkTabStrip, PressSelectsTheTabAndShowsItsPage) {
  StripWindow w(0);
  w.Strip().SetSelected(0);
  PumpFor(100);
  EXPECT_TRUE(Near(w.ContainerPixel(300, 100), kPageColours[0]));
  int changed = 0;
  w.Strip().TabChanged = [&] { ++changed; };
  w.Click(40 + 250, 12);  // tab 2, away from its close button
  EXPECT_EQ(w.Strip().Selected(), 2);
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(Near(w.ContainerPixel(300, 100), kPageColours[2]));
  // The previous page stays a visible child under the new one.
  EXPECT_TRUE(gtk_widget_get_visible(w.pages[0]->content));
}

TEST(GtkTabStrip, HoveringACloseButtonLightsItUp) {
  Skin skin(106);
  ASSERT_TRUE(skin.Ok());
  StripWindow w(0);
  w.Strip().SetSelected(1);
  w.MoveTo(300, 60);                  // off the strip, over the container
  const int gx = 40 + 14 + 108 - 24;  // tab 0's glyph
  const unsigned before = w.StripPixel(gx + 6, 6 + 6);
  w.MoveTo(gx + 6, 12);
  EXPECT_EQ(w.Strip().HoverIndex(), 0);
  EXPECT_EQ(w.Strip().MouseState(), uTab::kMouseOverClose);
  const unsigned hot = w.StripPixel(gx + 6, 6 + 6);
  EXPECT_NE(hot, before);
  if (skin.Pixel(391 + 6, 6) != kKey) {
    EXPECT_TRUE(Near(hot, skin.Pixel(391 + 6, 6)));
  }
  // Leaving the strip clears the hover.
  w.MoveTo(300, 100);
  EXPECT_EQ(w.Strip().HoverIndex(), -1);
}

TEST(GtkTabStrip, ClickOnACloseButtonRemovesTheTabAndUnloadsItsPage) {
  StripWindow w(0);
  w.Strip().SetSelected(2);
  PumpFor(100);
  std::vector<std::int32_t> asked;
  w.Strip().OnItemColose = [&](std::int32_t index, bool&) { asked.push_back(index); };
  w.Click(40 + 122 + 108 - 18, 12);  // tab 1's close button
  EXPECT_EQ(asked, std::vector<std::int32_t>{1});
  EXPECT_EQ(w.Strip().TabItems().Count(), 2);
  EXPECT_EQ(w.pages[1]->unloads, 1);
  EXPECT_EQ(w.pages[1]->content, nullptr) << "the page's content is destroyed with it";
  EXPECT_EQ(w.Strip().Selected(), 1) << "the selected tab moved down by one";
  EXPECT_TRUE(Near(w.ContainerPixel(300, 100), kPageColours[2]));
}

TEST(GtkTabStrip, DoubleClickArrivesInPlaceOfTheSecondPress) {
  StripWindow w(0);
  std::vector<std::string> events;
  auto record = [&](const char* name) {
    return [&events, name](std::int32_t i, std::int16_t& button, std::int16_t&, float&, float&) {
      events.push_back(std::string(name) + " " + std::to_string(i) + " b" + std::to_string(button));
    };
  };
  w.Strip().OnMouseDown = record("Down");
  w.Strip().OnMouseUp = record("Up");
  w.Strip().OnDblClick = record("Dbl");
  w.MoveTo(40 + 250, 12);
  RunX("xdotool click --repeat 2 --delay 60 1");
  PumpUntil([&] { return events.size() >= 5; }, 2000);
  // The double click replays the press it completes, then reports itself.
  EXPECT_EQ(events, (std::vector<std::string>{"Down 2 b1", "Up 2 b1", "Down 2 b1", "Dbl 2 b1", "Up 2 b1"}));
}

TEST(GtkTabStrip, ReleasedPageBecomesAWindowAgain) {
  StripWindow w(0);
  auto page = w.pages[0];
  w.Strip().TabItems().ReleaseForm(0);
  PumpFor(100);
  EXPECT_EQ(w.Strip().TabItems().Count(), 2);
  GtkWidget* window = reinterpret_cast<GtkWidget*>(page->hWnd());
  EXPECT_EQ(gtk_widget_get_parent(page->content), window);
  EXPECT_TRUE(gtk_widget_get_visible(window));
  EXPECT_EQ(page->unloads, 0);
}

}  // namespace
}  // namespace brek::test
