// The skinned button and title frame on the Linux backend: GTK widgets,
// xdotool for the pointer, the screen read back from the root window. The
// cases are the shared ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/gtk/button_host.h"
#include "backend/gtk/canvas_cairo.h"
#include "common/controls_suite.h"
#include "gtk/gtk_test_env.h"

namespace brek::test {
namespace {

// Host() makes a handle by casting the GtkWidget pointer itself, so this cast simply undoes it.
GtkWidget* AsWidget(WindowHandle h) {
  return reinterpret_cast<GtkWidget*>(h);
}

// Pointer input goes through xdotool and the X server, so it lands on whatever is at that screen
// position, while keys are handed straight to a widget.
class GtkControlsHarness final : public ControlsHarness {
 public:
  GtkControlsHarness() : m_graphics(GtkTestApp()), m_factory(m_graphics) {
    // The pointer is parked before the window is shown, outside its requested area of x 200 to 499
    // and y 150 to 269, so no control starts out under it.
    MoveTo({5, 5});
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(m_window), 300, 120);
    gtk_window_move(GTK_WINDOW(m_window), 200, 150);
    gtk_widget_show(m_window);
  }
  ~GtkControlsHarness() override {
    // Runs while the factory and graphics members still exist; the pumping afterwards lets the
    // destruction play out before another test starts.
    gtk_widget_destroy(m_window);
    test::PumpUntilSettled();
  }
  GtkControlsHarness(const GtkControlsHarness&) = delete;
  GtkControlsHarness& operator=(const GtkControlsHarness&) = delete;

  std::unique_ptr<iButton> CreateButton() override { return m_factory.CreateiButton(Host()); }
  std::unique_ptr<BForm> CreateFrame() override { return m_factory.CreateBForm(Host()); }
  PictureLoader& Pictures() override { return m_factory.Pictures(); }
  plat::Graphics& Graphics() override { return m_graphics; }
  WindowHandle Host() override { return reinterpret_cast<WindowHandle>(m_window); }
  // The image must be a CairoSource, or the reference cast throws std::bad_cast. Flushing finishes
  // pending drawing before memory is read, and the mask drops the unused top byte: 0xFF143CC8
  // gives 0x143CC8.
  unsigned PixelOf(const plat::Surface& image, int x, int y) override {
    cairo_surface_t* s = dynamic_cast<const gtk::CairoSource&>(image).CairoSurface();
    cairo_surface_flush(s);
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
    return row[x] & 0xFFFFFF;
  }
  // The position is read each time: the first allocation may still be pending.
  unsigned ShownPixel(WindowHandle control, int x, int y) override {
    const Point s = OnScreen(control, x, y);
    return ScreenPixel(s.x, s.y);
  }
  Point OnScreen(WindowHandle control, int x, int y) override {
    int ox = 0, oy = 0;
    // The control must be realized and have a GdkWindow of its own; a widget without one would
    // yield its parent's origin. With an origin of (200, 150), the point (10, 20) becomes (210,
    // 170).
    gdk_window_get_origin(gtk_widget_get_window(AsWidget(control)), &ox, &oy);
    return {ox + x, oy + y};
  }
  Size PixelSize(WindowHandle control) override {
    GtkAllocation a;
    gtk_widget_get_allocation(AsWidget(control), &a);
    return {a.width, a.height};
  }
  Point HostOrigin() override {
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(m_window), &x, &y);
    return {x, y};
  }

  std::string OtherFace() override { return "DejaVu Sans"; }

  void MoveTo(Point p) override { Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y)); }
  void Press(MouseButton b) override { Xdotool("mousedown " + Name(b)); }
  void Release(MouseButton b) override { Xdotool("mouseup " + Name(b)); }
  void Click(MouseButton b) override { Xdotool("click " + Name(b)); }
  void DoubleClick() override { Xdotool("click --repeat 2 --delay 80 1"); }
  void SendKey(WindowHandle control, Key key, bool down) override {
    GtkWidget* widget = AsWidget(control);
    GdkEvent* e = gdk_event_new(down ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    // gdk_event_free drops a reference to the event's window, so one is taken here to keep the
    // widget's own count balanced.
    e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    e->key.keyval = key == kSpace ? GDK_KEY_space : GDK_KEY_Return;
    e->key.time = GDK_CURRENT_TIME;
    // Delivered synchronously to this widget, so the window needs no keyboard focus.
    gtk_widget_event(widget, e);
    gdk_event_free(e);
  }
  // Positions are computed from the start: (10, 10) with step (5, 0) and 3 steps visits x 15, 20
  // and 25. Catching up after each move keeps GTK from merging the motions into one.
  int Drag(Point start, Point step, int steps, const std::function<int()>& count) override {
    MoveTo(start);
    Press(kLeft);
    CatchUp();
    for (int i = 1; i <= steps; ++i) {
      MoveTo({start.x + i * step.x, start.y + i * step.y});
      CatchUp();
    }
    // Read before the release, so the result covers only what happened while the button was down.
    const int held = count();
    Release(kLeft);
    return held;
  }
  void CatchUp() override {
    EXPECT_TRUE(test::PumpUntilWindowManagerCaughtUp(m_window));
    EXPECT_TRUE(test::PumpUntilFrameDone(m_window));
  }
  bool PumpUntil(const std::function<bool()>& done, int ms) override { return test::PumpUntil(done, ms); }

 private:
  static std::string Name(MouseButton b) { return b == kLeft ? "1" : "3"; }
  // ASSERT_EQ returns only from this function, which must therefore be void; the caller carries on
  // after a failure.
  static void Xdotool(const std::string& args) { ASSERT_EQ(RunX("xdotool " + args), 0) << args; }

  // Declared before the factory, which is constructed from it.
  gtk::CairoGraphics m_graphics;
  gtk::GtkControlFactory m_factory;
  GtkWidget* m_window = nullptr;
};

}  // namespace

// Outside the unnamed namespace, so that other translation units can link to it.
std::unique_ptr<ControlsHarness> MakeControlsHarness() {
  return std::make_unique<GtkControlsHarness>();
}

namespace {

// The caption's Chinese characters are real glyphs of the face Pango picked,
// not the missing-glyph box.
TEST(GtkControlsFont, CaptionFaceHasTheChineseGlyphs) {
  GtkTestApp();
  const plat::FontSpec caption = BForm::CaptionFont();
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, caption.face.c_str());
  // Pango counts in 1/PANGO_SCALE of a point, so 12 points become 12288.
  pango_font_description_set_size(font, caption.pointSize * PANGO_SCALE);
  pango_font_description_set_weight(font, static_cast<PangoWeight>(caption.weight));
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "笔刻", -1);
  EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  // An empty layout would also report no unknown glyphs; a positive width rules that out.
  EXPECT_GT(width, 0);
  pango_font_description_free(font);
  g_object_unref(layout);
  g_object_unref(context);
}

}  // namespace

}  // namespace brek::test
