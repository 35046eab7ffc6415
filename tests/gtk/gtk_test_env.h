#pragma once
// Shared set-up for the Linux backend tests: GTK on the test display and the
// process's application object.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backend/gtk/gtk_app.h"

namespace brek::test {

inline gtk::GtkApp& GtkTestApp() {
  static bool ready = [] {
    if (!gtk_init_check(nullptr, nullptr)) std::abort();  // the suite runs on Xvfb
    return true;
  }();
  (void)ready;
  static char name[] = "brekmoor_gtk_tests";
  static char* argv[] = {name, nullptr};
  static gtk::GtkApp app(1, argv);
  return app;
}

// Runs the main loop until done() holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Lets the main loop run for a fixed time. Only for a wait that is itself
// what a test is about (a time that has to pass); anything else waits on a
// condition.
inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

// Runs the main loop until it has nothing else to do (a source of the
// lowest priority runs only then): what the events so far set off in this
// process has happened.
inline bool PumpUntilSettled(int timeoutMs = 5000) {
  auto ran = std::make_shared<bool>(false);
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer p) {
        *static_cast<std::shared_ptr<bool>*>(p)->get() = true;
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<bool>(ran), [](gpointer p) { delete static_cast<std::shared_ptr<bool>*>(p); });
  return PumpUntil([&] { return *ran; }, timeoutMs);
}

// Runs the main loop until the widget's window has gone through a frame that
// began after the call: sizes and places are given out and it is drawn.
inline bool PumpUntilFrameDone(GtkWidget* widget, int timeoutMs = 5000) {
  if (!PumpUntil([&] { return gtk_widget_get_realized(widget) != FALSE; }, timeoutMs)) return false;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
  if (!clock) return PumpUntilSettled(timeoutMs);
  bool painted = false;
  const gulong id =
      g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* p) { *p = true; }), &painted);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
  const bool ok = PumpUntil([&] { return painted; }, timeoutMs);
  g_signal_handler_disconnect(clock, id);
  return ok;
}

// Runs the main loop until every X event the server sent this process before
// the call has been handled, and what those events set off in this process:
// a round trip to the server, then the main loop until it is settled. An X
// client that has ended (xdotool) had its input handled by the server
// before, so its events are among them.
inline bool PumpUntilXHandled(int timeoutMs = 5000) {
  gdk_display_sync(gdk_display_get_default());
  return PumpUntilSettled(timeoutMs);
}

// Runs the main loop until the window manager has handled everything the
// server gave it before the call (this process's requests and other
// clients' input alike) and this process has seen what it did about them.
// The window manager handles its events in order: its answer to a request
// made now is the mark. A window no window manager takes on (hidden, or
// placed by the program itself) needs only the round trip to the server.
bool PumpUntilWindowManagerCaughtUp(GtkWidget* toplevel, int timeoutMs = 5000);

// Runs an X command line (xdotool and friends) on the test display.
inline int RunX(const std::string& command) {
  return std::system(command.c_str());
}

// The screen's pixel at (x, y) as 0xRRGGBB, read from the root window.
inline unsigned ScreenPixel(int x, int y) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(root, x, y, 1, 1);
  if (!pb) return 0xFFFFFFFFu;
  const guchar* p = gdk_pixbuf_read_pixels(pb);
  const unsigned rgb = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
  g_object_unref(pb);
  return rgb;
}

}  // namespace brek::test
