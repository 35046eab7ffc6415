/* The smallest WebKitGTK program: a web view with every setting as WebKit
 * chooses it on this display. Prints the hardware acceleration it was given,
 * in the words the client logs, and ends. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  const gboolean gpu = webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(
                           WEBKIT_WEB_VIEW(view))) != WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  printf("Browser: hardware acceleration %s\n", gpu ? "on" : "off");
  gtk_widget_destroy(window);
  return 0;
}
