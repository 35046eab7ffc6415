/* The same cycle as tab_cycle_bench without the client: a minimal WebKitGTK
 * program makes a web view in a window, loads an address, destroys the view,
 * 10 times to warm up and then N times, and prints its heap in use before
 * and after the N.
 *
 *   gcc bench/view_cycle_minimal.c $(pkg-config --cflags --libs webkit2gtk-4.1) -o view_cycle_minimal
 *   ./view_cycle_minimal ADDRESS [N]
 */
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

static gboolean finished;

static void Pump(int ms) {
  const gint64 end = g_get_monotonic_time() + (gint64)ms * 1000;
  while (g_get_monotonic_time() < end) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    g_usleep(2000);
  }
}

static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event == WEBKIT_LOAD_FINISHED) finished = TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* address = argc > 1 ? argv[1] : "about:blank";
  const int cycles = argc > 2 ? atoi(argv[2]) : 200;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_widget_show(window);
  size_t before = 0;
  for (int i = 0; i < cycles + 10; ++i) {
    if (i == 10) {
      Pump(500);
      before = mallinfo2().uordblks;
    }
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    finished = FALSE;
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
    const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!finished && g_get_monotonic_time() < end) {
      while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
      g_usleep(2000);
    }
    gtk_widget_destroy(view);
    Pump(20);
  }
  Pump(500);
  const size_t after = mallinfo2().uordblks;
  printf("heap in use: %.1f -> %.1f MiB (%+.1f KiB per cycle)\n", before / 1048576.0, after / 1048576.0,
         ((double)after - (double)before) / 1024.0 / cycles);
  return 0;
}
