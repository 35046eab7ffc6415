/* Prints one line "<CLOCK_MONOTONIC ns> <width> <height>" for every top-level
 * window mapped on the display, after a first line "ready". The start-up
 * benchmark reads it to time a program's windows without polling. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <time.h>

int main(void) {
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "map_watch: cannot open the display\n");
    return 1;
  }
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type != MapNotify) continue;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, ev.xmap.window, &attrs)) continue;
    printf("%lld %d %d\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, attrs.width, attrs.height);
    fflush(stdout);
  }
}
