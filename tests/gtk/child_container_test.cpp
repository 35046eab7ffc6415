// A window's children on Linux share one container, whichever child comes
// first: a control placed before the persistent surface still has the
// surface drawn beneath it, and the window still shrinks below where its
// children lie.
#include <gtest/gtest.h>

#include <memory>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/ibutton_host.h"
#include "backend/gtk/main_window_extras.h"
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
    PumpFor(200);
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

}  // namespace
}  // namespace brek::test
