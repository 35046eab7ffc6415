/* After a first line "ready", prints one line
 *   <CLOCK_MONOTONIC ns> map|size <window> <width> <height>
 * for every top-level window mapped or resized on the display. The start-up
 * benchmark reads it to time a program's windows without polling: a window
 * counts as shown once it is both mapped and of its final size, whichever
 * comes last. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <time.h>

/* A window may be gone by the time its map event is read (programs make
 * and drop short-lived windows as they start): Xlib's default handler
 * would end the watcher on that window's error, and every later window
 * would go unseen. */
static int IgnoreError(Display* dpy, XErrorEvent* error) {
  (void)dpy;
  (void)error;
  return 0;
}

int main(void) {
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "map_watch: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreError);
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    if (ev.type == MapNotify) {
      XWindowAttributes attrs;
      if (!XGetWindowAttributes(dpy, ev.xmap.window, &attrs)) continue;
      printf("%lld map %lu %d %d\n", ns, ev.xmap.window, attrs.width, attrs.height);
    } else if (ev.type == ConfigureNotify) {
      printf("%lld size %lu %d %d\n", ns, ev.xconfigure.window, ev.xconfigure.width, ev.xconfigure.height);
    } else {
      continue;
    }
    fflush(stdout);
  }
}
