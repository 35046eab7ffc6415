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
