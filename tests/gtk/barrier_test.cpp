// An error thrown by the client's own handlers never unwinds through GTK:
// the event ends as if unhandled, one line names it in the log, and the
// client goes on.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "backend/gtk/button_host.h"
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gtk_form.h"
#include "backend/gtk/window_extras.h"
#include "controls/ibutton.h"
#include "gtk/gtk_test_env.h"

namespace brek {
namespace {

constexpr int kMinStrip = 101;    // a 72 x 18 button picture
constexpr int kLoginClose = 202;  // a 40 x 41 picture

// How many lines of the log contain the text.
int LinesWith(const std::string& log, const std::string& text) {
  int n = 0;
  std::size_t from = 0;
  while (from < log.size()) {
    std::size_t end = log.find('\n', from);
    if (end == std::string::npos) end = log.size();
    if (log.substr(from, end - from).find(text) != std::string::npos) ++n;
    from = end + 1;
  }
  return n;
}

class ThrowingForm final : public plat::FormEvents {
 public:
  int asked = 0;
  int clicks = 0;
  void OnQueryClose(bool&) override {
    ++asked;
    throw std::runtime_error("close failed");
  }
  // The child picture's click.
  void Click() {
    if (++clicks == 1) throw std::runtime_error("click failed");
  }
};

TEST(Barrier, AFailingCloseHandlerIsLoggedOnceAndTheWindowStays) {
  test::GtkTestApp();
  ThrowingForm events;
  plat::FormOptions options;
  options.clientSize = {120, 80};
  auto form = test::GtkTestApp().CreateForm(options, &events);
  form->Move({60, 60});
  form->Show();
  auto* window = reinterpret_cast<GtkWidget*>(form->Handle());
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_widget_get_mapped(window); }));

  testing::internal::CaptureStderr();
  gtk_window_close(GTK_WINDOW(window));  // as the window manager's close button does
  const bool asked = test::PumpUntil([&] { return events.asked == 1; });
  test::PumpUntilSettled();
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(asked);
  EXPECT_EQ(LinesWith(log, "close failed"), 1) << log;
  EXPECT_EQ(LinesWith(log, "Form.QueryUnload: close failed"), 1) << log;
  EXPECT_TRUE(form->IsVisible()) << "the window is its owner's to destroy";

  // The next close reaches the form again.
  testing::internal::CaptureStderr();
  gtk_window_close(GTK_WINDOW(window));
  EXPECT_TRUE(test::PumpUntil([&] { return events.asked == 2; }));
  testing::internal::GetCapturedStderr();
}

TEST(Barrier, AFailingChildClickIsLoggedOnceAndLaterClicksArrive) {
  test::GtkTestApp();
  test::RunX("xdotool mousemove 5 5");
  ThrowingForm events;
  plat::FormOptions options;
  options.clientSize = {120, 80};
  auto form = test::GtkTestApp().CreateForm(options, &events);
  auto picture =
      form->AddPicture({10, 10, 50, 51}, kLoginClose, Rgb(255, 255, 255), {{}, [&] { events.Click(); }});
  form->Move({300, 200});
  form->Show();
  auto* window = reinterpret_cast<GtkWidget*>(form->Handle());
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_widget_get_mapped(window); }));
  ASSERT_TRUE(test::PumpUntilWindowManagerCaughtUp(window));  // placed where it stays
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &ox, &oy);

  testing::internal::CaptureStderr();
  test::RunX("xdotool mousemove " + std::to_string(ox + 30) + " " + std::to_string(oy + 30) + " click 1");
  const bool first = test::PumpUntil([&] { return events.clicks == 1; });
  // The double-click time has to pass, or the second click would make a
  // double click: a wait the test is about, not one for something to happen.
  test::PumpFor(700);
  test::RunX("xdotool click 1");
  const bool second = test::PumpUntil([&] { return events.clicks == 2; });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second) << "the picture goes on taking clicks";
  EXPECT_EQ(LinesWith(log, "click failed"), 1) << log;
  EXPECT_EQ(LinesWith(log, "Form.ChildClick: click failed"), 1) << log;
  picture.reset();
  form.reset();
  test::PumpUntilSettled();
}

TEST(Barrier, AFailingMouseDownOfAButtonIsLoggedOnceAndLaterPressesArrive) {
  test::GtkTestApp();
  test::RunX("xdotool mousemove 5 5");
  gtk::CairoGraphics graphics(test::GtkTestApp());
  gtk::GtkControlFactory factory(graphics);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
  gtk_window_move(GTK_WINDOW(window), 200, 150);
  gtk_widget_show(window);
  auto button = factory.CreateiButton(reinterpret_cast<WindowHandle>(window));
  int presses = 0;
  button->events.MouseDown = [&](std::int16_t&, std::int16_t&, float&, float&) {
    if (++presses == 1) throw std::runtime_error("press failed");
  };
  button->AutoSize(true);
  button->BackPicture(factory.Pictures().LoadPicture("BITMAP", kMinStrip));
  button->Move(300, 300, 0, 0);
  auto* widget = reinterpret_cast<GtkWidget*>(button->hWnd());
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_widget_get_mapped(widget); }));
  ASSERT_TRUE(test::PumpUntilWindowManagerCaughtUp(window));  // placed where it stays
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &ox, &oy);
  const std::string at = std::to_string(ox + 12) + " " + std::to_string(oy + 9);

  testing::internal::CaptureStderr();
  test::RunX("xdotool mousemove " + at + " click 1");
  const bool first = test::PumpUntil([&] { return presses == 1; });
  // Far enough in time from the first press not to make a double click: the
  // double-click time has to pass, a wait the test is about.
  test::PumpFor(700);
  test::RunX("xdotool click 1");
  const bool second = test::PumpUntil([&] { return presses == 2; });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second) << "the button goes on receiving presses";
  EXPECT_EQ(LinesWith(log, "press failed"), 1) << log;
  EXPECT_EQ(LinesWith(log, "iButton.MouseDown: press failed"), 1) << log;

  button.reset();
  gtk_widget_destroy(window);
  test::PumpUntilSettled();
}

TEST(Barrier, AFailingPostedTaskIsLoggedOnceAndLaterTasksRun) {
  test::GtkTestApp();
  gtk::CairoGraphics graphics(test::GtkTestApp());
  gtk::GtkWindowExtras extras(graphics);
  int ran = 0;
  testing::internal::CaptureStderr();
  extras.Post([&] {
    ++ran;
    throw std::runtime_error("task failed");
  });
  extras.Post([&] { ++ran; });
  const bool both = test::PumpUntil([&] { return ran == 2; });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(both);
  EXPECT_EQ(LinesWith(log, "task failed"), 1) << log;
  EXPECT_EQ(LinesWith(log, "Window.Post: task failed"), 1) << log;
}

}  // namespace
}  // namespace brek
