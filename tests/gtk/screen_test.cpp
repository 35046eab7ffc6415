// The Linux screen service on a display whose primary monitor does not lie at
// the origin, and at a resolution other than 96 dots per inch: the windows
// that centre themselves and the controls that convert twips all take the
// one answer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/gtk/button_host.h"
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gtk_screen.h"
#include "backend/gtk/tabstrip_host.h"
#include "gtk_test_env.h"
#include "tabstrip/tab_item.h"

namespace brek::test {
namespace {

Rect PrimaryGeometry() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return {};
  GdkRectangle r;
  gdk_monitor_get_geometry(monitor, &r);
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// The display's one monitor made 640 x 480 at (640, 0). GDK reads the
// monitors when it opens a display, so the test runs on a fresh connection
// made the default while it lasts; the suite's own connection never sees
// the change.
class PrimaryElsewhere : public ::testing::Test {
 protected:
  static constexpr Rect kPrimary{640, 0, 1280, 480};
  void SetUp() override {
    GtkTestApp();
    ASSERT_EQ(RunX("xrandr --setmonitor '*brek-primary' 640/170x480/127+640+0 screen"), 0);
    m_previous = gdk_display_get_default();
    m_display = gdk_display_open(gdk_display_get_name(m_previous));
    ASSERT_NE(m_display, nullptr);
    gdk_display_manager_set_default_display(gdk_display_manager_get(), m_display);
    ASSERT_EQ(PrimaryGeometry(), kPrimary) << "the display kept its monitor";
  }
  void TearDown() override {
    if (m_display) {
      gdk_display_manager_set_default_display(gdk_display_manager_get(), m_previous);
      gdk_display_close(m_display);
    }
    RunX("xrandr --delmonitor brek-primary");
  }

 private:
  GdkDisplay* m_previous = nullptr;
  GdkDisplay* m_display = nullptr;
};

TEST_F(PrimaryElsewhere, TheScreenIsThePrimaryMonitorWithItsPlace) {
  EXPECT_EQ(gtk::TheScreen().ScreenRect(), kPrimary);
  const Rect work = gtk::TheScreen().WorkArea();
  EXPECT_GE(work.left, kPrimary.left);
  EXPECT_LE(work.right, kPrimary.right);
}

// A page window taken out of the strip lies in the middle of the primary
// monitor, not of a monitor of that size at the origin.
TEST_F(PrimaryElsewhere, AReleasedPageIsCentredOnThePrimaryMonitor) {
  gtk::CairoGraphics graphics(GtkTestApp());
  gtk::GtkTabStripHost host(graphics);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* container = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), container);
  gtk_widget_set_size_request(container, 400, 300);
  host.Strip().SethContainerWnd(reinterpret_cast<WindowHandle>(container));

  class Page final : public ITabForm {
   public:
    Page() {
      m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
      GtkWidget* area = gtk_drawing_area_new();
      gtk_widget_set_size_request(area, 200, 100);
      gtk_container_add(GTK_CONTAINER(m_window), area);
      gtk_widget_show(area);
    }
    ~Page() override { gtk_widget_destroy(m_window); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    Page(Page&&) = delete;
    Page& operator=(Page&&) = delete;
    WindowHandle hWnd() const override { return reinterpret_cast<WindowHandle>(m_window); }
    void Initialize(IuTab&, const std::shared_ptr<CTabItem>&) override {}
    void RefreshPage() override {}
    void Unload() override {}
    GtkWidget* m_window;
  };
  auto page = std::make_shared<Page>();
  host.Strip().TabItems().Add("Page", page, "k1");
  gtk_widget_show_all(window);
  ASSERT_TRUE(PumpUntilFrameDone(window));
  host.Strip().TabItems().ReleaseForm(0);
  int x = 0, y = 0, w = 0, h = 0;
  const auto placed = [&] {
    gtk_window_get_position(GTK_WINDOW(page->m_window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(page->m_window), &w, &h);
    return gtk_widget_get_mapped(page->m_window) && x == kPrimary.left + (kPrimary.Width() - w) / 2 &&
           y == kPrimary.top + (kPrimary.Height() - h) / 2;
  };
  PumpUntil(placed);
  EXPECT_EQ(x, kPrimary.left + (kPrimary.Width() - w) / 2) << "width " << w;
  EXPECT_EQ(y, kPrimary.top + (kPrimary.Height() - h) / 2) << "height " << h;
  gtk_widget_destroy(window);
}

// At 120 dots per inch a pixel is 12 twips, for the main window's layout and
// for the button's focus rectangle alike.
TEST(GtkScreenResolution, TwipsPerPixelFollowTheDisplaysResolution) {
  GtkTestApp();
  GdkScreen* screen = gdk_screen_get_default();
  const double before = gdk_screen_get_resolution(screen);
  struct Case {
    double dpi, tpp;
  } cases[] = {{120, 12}, {96, 15}, {144, 10}};
  gtk::CairoGraphics graphics(GtkTestApp());
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  {
    gtk::GtkButtonSite site(window, graphics);
    for (const Case& c : cases) {
      gdk_screen_set_resolution(screen, c.dpi);
      EXPECT_DOUBLE_EQ(gtk::TheScreen().TwipsPerPixelX(), c.tpp) << c.dpi;
      EXPECT_DOUBLE_EQ(gtk::TheScreen().TwipsPerPixelY(), c.tpp) << c.dpi;
      EXPECT_DOUBLE_EQ(site.Screen().TwipsPerPixelX(), c.tpp) << c.dpi;
    }
  }
  gdk_screen_set_resolution(screen, before);
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace brek::test
