// A window's children on Linux share one container, whichever child comes
// first: a control placed before the persistent surface still has the
// surface drawn beneath it, and the window still shrinks below where its
// children lie.
#include <gtest/gtest.h>

#include <memory>

#include "backend/gtk/button_host.h"
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/window_extras.h"
#include "gtk_test_env.h"

namespace brek::test {
namespace {

constexpr Color kBack = Rgb(20, 60, 200);
constexpr Color kMark = Rgb(200, 20, 20);

class ChildContainerTest : public ::testing::Test {
 protected:
  ChildContainerTest() : graphics(GtkTestApp()), controls(graphics), extras(graphics) {}
  void SetUp() override {
    plat::FormOptions options;
    options.clientSize = {400, 300};
    form = GtkTestApp().CreateForm(options, nullptr);
    form->Move({60, 40});
  }
  void TearDown() override {
    button.reset();
    surface.reset();
    form.reset();
  }
  GtkWindow* Window() const { return GTK_WINDOW(reinterpret_cast<GtkWidget*>(form->Handle())); }
  void ShowAndWait() {
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(Window())); }));
    // Managed and placed by the window manager, and drawn since.
    ASSERT_TRUE(PumpUntilWindowManagerCaughtUp(GTK_WIDGET(Window())));
    ASSERT_TRUE(PumpUntilFrameDone(GTK_WIDGET(Window())));
  }

  gtk::CairoGraphics graphics;
  gtk::GtkControlFactory controls;
  gtk::GtkWindowExtras extras;
  std::unique_ptr<plat::Form> form;
  std::unique_ptr<iButton> button;
  std::unique_ptr<plat::WindowSurface> surface;
};

TEST_F(ChildContainerTest, TheSurfaceShowsBeneathAControlPlacedBeforeIt) {
  button = controls.CreateiButton(form->Handle());
  ASSERT_NE(button, nullptr);
  button->Move(300 * 15, 200 * 15, 60 * 15, 40 * 15);
  surface = extras.PersistentSurface(form->Handle(), kBack);
  surface->Surface().FillRect({10, 10, 60, 60}, kMark);
  surface->Present();
  ShowAndWait();
  PumpUntil([] {
    return ScreenPixel(60 + 30, 40 + 30) == 0xC81414u && ScreenPixel(60 + 150, 40 + 100) == 0x143CC8u;
  });
  EXPECT_EQ(ScreenPixel(60 + 30, 40 + 30), 0xC81414u) << "the drawn mark";
  EXPECT_EQ(ScreenPixel(60 + 150, 40 + 100), 0x143CC8u) << "the surface's back colour";
}

TEST_F(ChildContainerTest, TheWindowShrinksBelowAControlPlacedFirst) {
  button = controls.CreateiButton(form->Handle());
  ASSERT_NE(button, nullptr);
  button->Move(300 * 15, 200 * 15, 60 * 15, 40 * 15);
  surface = extras.PersistentSurface(form->Handle(), kBack);
  // As the frame object does for the main window.
  gtk_window_set_resizable(Window(), TRUE);
  ShowAndWait();
  gtk_window_resize(Window(), 200, 150);
  EXPECT_TRUE(PumpUntil([&] {
    int w = 0, h = 0;
    gtk_window_get_size(Window(), &w, &h);
    return w == 200 && h == 150;
  }));
}

// A click on a picture reaches its handler, which may release the form with
// the picture; presses and moves on a panel are reported as mouse events.
TEST_F(ChildContainerTest, PicturesReportClicksAndPanelsReportTheMouse) {
  int panelMouse = 0;
  bool clicked = false;
  auto panel = form->AddPanel({200, 100, 300, 200}, kBack, {[&] { ++panelMouse; }, {}});
  std::unique_ptr<plat::ChildWindow> picture;
  picture = form->AddPicture({20, 20, 60, 60}, 201, kMark, {{}, [&] {
                                                              clicked = true;
                                                              panel.reset();
                                                              picture.reset();
                                                              form.reset();
                                                            }});
  ShowAndWait();
  PumpUntil([] { return ScreenPixel(60 + 250, 40 + 150) == 0x143CC8u; });
  EXPECT_EQ(ScreenPixel(60 + 250, 40 + 150), 0x143CC8u) << "the panel's colour";
  ASSERT_EQ(RunX("xdotool mousemove 310 190 mousemove 311 191 click 1"), 0);
  EXPECT_TRUE(PumpUntil([&] { return panelMouse >= 2; }));
  EXPECT_FALSE(clicked);
  ASSERT_EQ(RunX("xdotool mousemove 100 80 click 1"), 0);
  EXPECT_TRUE(PumpUntil([&] { return clicked; }));
  EXPECT_EQ(form, nullptr);
}

}  // namespace
}  // namespace brek::test
