/* The smallest program that shows what the login window shows: a WebKitGTK
 * view of the login window's size loading the same page, its window shown
 * once the page has arrived (as the client shows its login windows). The
 * start-up benchmark's reference. */
#include <gtk/gtk.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
  (void)view;
  if (event == WEBKIT_LOAD_FINISHED) gtk_widget_show_all(GTK_WIDGET(window));
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) return 2;
  /* Optionally another size: the login window's page area, for the frames
   * benchmark. */
  const int width = argc >= 4 ? atoi(argv[2]) : 1237, height = argc >= 4 ? atoi(argv[3]) : 696;
  if (width <= 0 || height <= 0) return 2;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  /* Every setting as WebKit chooses it, hardware acceleration too, as the
   * client leaves them. */
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  /* The view has its size before the page loads, as the client's has: WebKit
   * may hold back a page whose view was never given one. */
  gtk_widget_show(view);
  gtk_widget_realize(window);
  GtkAllocation all = {0, 0, width, height};
  gtk_widget_size_allocate(window, &all);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  return 0;
}
