// The tab strip on the Linux backend: GTK windows as pages, cairo drawing,
// xdotool for the pointer. The cases are the shared ones.
#include "backend/gtk/tabstrip_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/gtk/canvas_cairo.h"
#include "common/tabstrip_host_suite.h"
#include "gtk_test_env.h"

namespace brek::test {
namespace {

// A page: a window holding an area painted in one colour.
class ColourPage final : public ITabForm {
 public:
  // The area starts inside the page's own window, which is not shown here. PageHosted and
  // PageOnItsOwn later tell by the area's ancestors where the strip has put it.
  explicit ColourPage(unsigned rgb) : m_rgb(rgb) {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    g_signal_connect(area, "draw", G_CALLBACK(OnDraw), this);
    gtk_container_add(GTK_CONTAINER(m_window), area);
    gtk_widget_show(area);
    content = area;
    // GObject sets content to null when the area goes away, whoever destroys it. PageDestroyed and
    // the other page queries rely on this.
    g_object_add_weak_pointer(G_OBJECT(content), reinterpret_cast<gpointer*>(&content));
  }
  // The area may outlive the page, for instance inside the strip's container. The weak pointer is
  // therefore removed first, or GObject would later write null into freed memory.
  ~ColourPage() override {
    if (content) g_object_remove_weak_pointer(G_OBJECT(content), reinterpret_cast<gpointer*>(&content));
    if (m_window) gtk_widget_destroy(m_window);
  }
  ColourPage(const ColourPage&) = delete;
  ColourPage& operator=(const ColourPage&) = delete;
  WindowHandle hWnd() const override { return reinterpret_cast<WindowHandle>(m_window); }
  void Initialize(IuTab&, const std::shared_ptr<CTabItem>& it) override { item = it; }
  void RefreshPage() override {}
  // Clearing m_window makes a second call return early, so a page counts at most one unload, and
  // it keeps the destructor from destroying the window again.
  void Unload() override {
    if (!m_window) return;
    gtk_widget_destroy(m_window);
    m_window = nullptr;
    ++unloads;
    item.reset();
  }
  GtkWidget* Window() const { return m_window; }

  GtkWidget* content = nullptr;  // cleared when the widget is gone
  int unloads = 0;
  std::shared_ptr<CTabItem> item;

 private:
  // Cairo takes channels from 0 to 1, so 0x336699 becomes 0.2, 0.4, 0.6. Returning TRUE ends the
  // handling of the draw signal here.
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    const unsigned rgb = static_cast<ColourPage*>(self)->m_rgb;
    cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
    cairo_paint(cr);
    return TRUE;
  }
  unsigned m_rgb;
  GtkWidget* m_window;
};

// Runs the strip in a real window, with the page container 40 pixels below the strip's top.
// Pointer input goes through xdotool and pixels are read back from the screen, so a test sees what
// has passed through the X server. Actions therefore end by waiting, or leave the waiting to the
// caller.
class GtkStripHarness final : public StripHarness {
 public:
  explicit GtkStripHarness(std::int32_t style) : m_graphics(GtkTestApp()), m_host(m_graphics) {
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
    // The container is set before the first tab is added, so the strip already knows where pages
    // belong.
    Strip().SethContainerWnd(reinterpret_cast<WindowHandle>(m_container));
    Strip().LockReDraw(false);
    // The page is pushed before its tab is added, so size() already counts it: the first tab gets
    // the caption "Tab1" and the key "k1". The accessibility test below depends on these captions.
    for (unsigned colour : kPageColours) {
      m_pages.push_back(std::make_shared<ColourPage>(colour));
      Strip().TabItems().Add("Tab" + std::to_string(m_pages.size()), m_pages.back(),
                             "k" + std::to_string(m_pages.size()));
    }
    RunX("xdotool mousemove 1200 1000");  // the pointer starts away from the strip
    gtk_widget_show_all(m_window);
    // Positions and sizes mean nothing until the strip is mapped and laid out at its width of 600.
    test::PumpUntil([&] { return gtk_widget_get_mapped(m_host.Widget()) && m_host.ScaleWidth() == 600; });
    CatchUp();
  }
  ~GtkStripHarness() override {
    // A page holds its item by shared_ptr, and the item was made with the page. Dropping the item
    // here keeps the two from holding each other alive.
    for (auto& page : m_pages) page->item.reset();
    gtk_widget_destroy(m_window);
  }
  GtkStripHarness(const GtkStripHarness&) = delete;
  GtkStripHarness& operator=(const GtkStripHarness&) = delete;

  uTab& Strip() override { return m_host.Strip(); }
  Size StripSize() override {
    GtkAllocation a;
    gtk_widget_get_allocation(m_host.Widget(), &a);
    return {a.width, a.height};
  }
  // Reads the screen rather than the strip's buffer, so the strip must be drawn and uncovered at
  // that point.
  unsigned StripPixel(int x, int y) override {
    const Point p = Screen(x, y);
    return ScreenPixel(p.x, p.y);
  }
  void MoveTo(int x, int y) override {
    const Point p = Screen(x, y);
    // GDK holds the newest motion back until another event arrives: pass
    // the point one pixel to the right first, so that the motion that the
    // strip gets is one pixel from the target.
    RunX("xdotool mousemove " + std::to_string(p.x + 1) + " " + std::to_string(p.y) + " mousemove " +
         std::to_string(p.x) + " " + std::to_string(p.y));
    CatchUp();
  }
  // MoveTo waits until the motion is handled, so the press meets a strip that already knows where
  // the pointer is.
  void Click(int x, int y) override {
    MoveTo(x, y);
    RunX("xdotool click 1");
    CatchUp();
  }
  // One command makes both clicks, 60 ms apart, so that no pumping or process start comes between
  // them and splits the double click. There is no CatchUp afterwards: the caller must pump until
  // the effect it expects.
  void DoubleClick(int x, int y) override {
    MoveTo(x, y);
    RunX("xdotool click --repeat 2 --delay 60 1");
  }
  // The window manager comes first, so that the frame waited for follows its changes. A timeout is
  // recorded as a failure, but the test goes on.
  void CatchUp() override {
    EXPECT_TRUE(test::PumpUntilWindowManagerCaughtUp(m_window));
    EXPECT_TRUE(test::PumpUntilFrameDone(m_window));
  }
  // The test:: is needed: a plain PumpUntil would find this method and call itself without end.
  bool PumpUntil(const std::function<bool()>& done, int ms) override { return test::PumpUntil(done, ms); }
  // This just sets the request. The new size arrives with GTK's next layout, so PageSize follows
  // once the loop has run.
  void ResizeContainer(int width, int height) override {
    gtk_widget_set_size_request(m_container, width, height);
  }

  // Here and below, page is the place in the order of creation, from 0, and not the tab's present
  // position. m_pages keeps its entries when tabs are removed. The index is not range-checked.
  int Unloads(int page) override { return m_pages[page]->unloads; }
  bool PageDestroyed(int page) override { return m_pages[page]->content == nullptr; }
  // Any depth below the container counts, so the strip may put widgets of its own in between. The
  // page's own window must also be hidden.
  bool PageHosted(int page) override {
    GtkWidget* content = m_pages[page]->content;
    return content && gtk_widget_is_ancestor(content, m_container) &&
           !gtk_widget_get_visible(m_pages[page]->Window());
  }
  bool PageOnItsOwn(int page) override {
    GtkWidget* content = m_pages[page]->content;
    return content && gtk_widget_get_parent(content) == m_pages[page]->Window();
  }
  // gtk_widget_is_visible also looks at every ancestor, so a shown area inside a hidden holder
  // counts as not visible.
  bool PageVisible(int page) override {
    GtkWidget* content = m_pages[page]->content;
    return content && gtk_widget_is_visible(content);
  }
  // A page whose area is gone has size 0 by 0.
  Size PageSize(int page) override {
    GtkWidget* content = m_pages[page]->content;
    if (!content) return {};
    GtkAllocation a;
    gtk_widget_get_allocation(content, &a);
    return {a.width, a.height};
  }

 private:
  // The screen position of a point of the strip.
  Point Screen(int x, int y) const {
    // The origin is that of the GdkWindow the strip draws in. A widget without its own window
    // shares its parent's, so its allocation is added: with the origin at (100, 50) and the strip
    // at (0, 40), point (10, 5) becomes (110, 95). The strip must be realized, or it has no
    // GdkWindow.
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

  // m_host is built from m_graphics, so m_graphics must stay declared before it; it is then also
  // destroyed after it.
  gtk::CairoGraphics m_graphics;
  gtk::GtkTabStripHost m_host;
  GtkWidget* m_window;
  GtkWidget* m_container;
  std::vector<std::shared_ptr<ColourPage>> m_pages;
};

}  // namespace

// This and the functions after it stand outside the unnamed namespace, so that code in other
// source files can link to them.
std::unique_ptr<StripHarness> MakeStripHarness(std::int32_t tabStyle) {
  return std::make_unique<GtkStripHarness>(tabStyle);
}

// Returns a reader of the bitmap's pixels as 0xRRGGBB, or an empty function if the resource is
// missing or cannot be decoded. Test the result first: calling an empty std::function throws.
std::function<unsigned(int, int)> LoadSkin(int bitmapId) {
  const auto bytes = GtkTestApp().FindResource("BITMAP", bitmapId);
  if (!bytes) return {};
  std::shared_ptr<gtk::CairoImage> image =
      gtk::DecodeImage(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
  if (!image) return {};
  // The captured shared_ptr keeps the image alive as long as the reader. The stride counts bytes,
  // so the row is found before the cast to 32-bit pixels. The mask drops the top byte, and x and y
  // are not range-checked.
  return [image](int x, int y) {
    cairo_surface_t* s = image->CairoSurface();
    const auto* row =
        cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
  };
}

// Cairo samples the source at the centre of each target row.
int StretchedBackgroundRow(int y) {
  // This is (y + 0.5) * 28 / 32 in whole numbers, for 28 source rows stretched over 32. Row 4
  // gives 252 / 64, so 3, and row 31 gives 1764 / 64, so 27, the last source row.
  return (2 * y + 1) * 28 / 64;
}
int StretchTolerance() {
  return 4;
}

}  // namespace brek::test

namespace brek::test {
namespace {

// What assistive technologies are told of the strip through ATK.
TEST(TabStripAccessible, TheListFollowsTheTabsAndSaysWhatChanged) {
  GtkStripHarness h(0);
  uTab& strip = h.Strip();
  AtkObject* list = gtk_widget_get_accessible(reinterpret_cast<GtkWidget*>(strip.hWnd()));
  ASSERT_EQ(atk_object_get_role(list), ATK_ROLE_PAGE_TAB_LIST);
  std::vector<std::string> events;
  // Each call returns a new reference, which the caller must release; name and selected below do
  // so themselves.
  const auto child = [&](int i) { return atk_object_ref_accessible_child(list, i); };
  const auto name = [&](int i) {
    AtkObject* c = child(i);
    std::string n = c ? atk_object_get_name(c) : "";
    if (c) g_object_unref(c);
    return n;
  };
  const auto selected = [&](int i) {
    AtkObject* c = child(i);
    AtkStateSet* s = atk_object_ref_state_set(c);
    const bool on = atk_state_set_contains_state(s, ATK_STATE_SELECTED);
    g_object_unref(s);
    g_object_unref(c);
    return on;
  };
  using Log = std::vector<std::string>;
  // The + turns the lambda into a plain function pointer, which G_CALLBACK can cast. The handlers
  // are connected after the harness has added its tabs, so the log starts empty.
  g_signal_connect(list, "children-changed::add", G_CALLBACK(+[](AtkObject*, guint i, gpointer, Log* log) {
                     log->push_back("add " + std::to_string(i));
                   }),
                   &events);
  g_signal_connect(list, "children-changed::remove", G_CALLBACK(+[](AtkObject*, guint i, gpointer, Log* log) {
                     log->push_back("remove " + std::to_string(i));
                   }),
                   &events);
  g_signal_connect(list, "selection-changed",
                   G_CALLBACK(+[](AtkObject*, Log* log) { log->push_back("selection"); }), &events);

  const int count = strip.TabItems().Count();
  ASSERT_GE(count, 3);
  EXPECT_EQ(atk_object_get_n_accessible_children(list), count);
  EXPECT_EQ(name(0), "Tab1");
  EXPECT_EQ(name(2), "Tab3");
  AtkObject* first = child(0);
  EXPECT_EQ(atk_object_get_role(first), ATK_ROLE_PAGE_TAB);
  EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(first)), 2);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(first), 1), "close");
  g_object_unref(first);

  strip.SetSelected(1);
  EXPECT_TRUE(selected(1));
  EXPECT_FALSE(selected(0));
  EXPECT_TRUE(atk_selection_is_child_selected(ATK_SELECTION(list), 1));
  // Comparing the whole log shows that selecting a tab sends one signal and reports no tab added
  // or removed.
  EXPECT_EQ(events, Log{"selection"});
  events.clear();
  strip.SetItemCaption(TabArg(std::int32_t{0}), "Renamed");
  EXPECT_EQ(name(0), "Renamed");
  strip.TabItems().Remove(0, false);
  EXPECT_EQ(atk_object_get_n_accessible_children(list), count - 1);
  EXPECT_EQ(name(0), "Tab2");
  // The log was cleared before the rename, so a first entry of "remove 0" also shows that renaming
  // sent none of these signals. Entries after it are left open.
  EXPECT_EQ(events.front(), "remove 0");
}

}  // namespace
}  // namespace brek::test
