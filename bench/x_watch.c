/* What window_speed.sh measures of a window from outside its process, on an
 * X server (Xvfb): only what the X server itself shows, never the program's
 * own word.
 *
 *   x_watch paint NAME PROGRAM [ARGS...]
 *     Starts PROGRAM and prints the milliseconds from its start to the first
 *     time a viewable top-level window whose name contains NAME shows more
 *     than one colour (its first paint), then ends it.
 *   x_watch keys WINDOW COUNT X Y W H TX TY TW TH
 *     Presses a key (XTest, as a keyboard does) COUNT times in the window
 *     WINDOW (an id, as xdotool gives it), 300 ms apart, and prints for each
 *     the milliseconds until the region X,Y,W,H of the window (the room
 *     meter, or the preview) changes, and until the region TX,TY,TW,TH (the
 *     text) changes.
 */
#define _DEFAULT_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* Whether the image of `w` (its region x,y,width,height) holds more than
 * one colour; 0 when it cannot be read. */
static int SeveralColours(Display* d, Window w, int x, int y, int width, int height) {
  XImage* image = XGetImage(d, w, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
  if (image == NULL) return 0;
  const unsigned long first = XGetPixel(image, 0, 0);
  int several = 0;
  for (int j = 0; j < height && !several; j += 2) {
    for (int i = 0; i < width; i += 2) {
      if (XGetPixel(image, i, j) != first) {
        several = 1;
        break;
      }
    }
  }
  XDestroyImage(image);
  return several;
}

static Window Find(Display* d, Window parent, const char* name) {
  Window root, up, *children = NULL, found = 0;
  unsigned count = 0;
  if (!XQueryTree(d, parent, &root, &up, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* title = NULL;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
        XFetchName(d, children[i], &title) && title != NULL && strstr(title, name) != NULL) {
      found = children[i];
    }
    if (title != NULL) XFree(title);
    if (!found) found = Find(d, children[i], name);
  }
  if (children != NULL) XFree(children);
  return found;
}

static int IgnoreErrors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static int Paint(Display* d, const char* name, char** argv) {
  const double start = Now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv);
    _exit(127);
  }
  double painted = -1;
  while (Now() - start < 20000) {
    const Window w = Find(d, DefaultRootWindow(d), name);
    XWindowAttributes a;
    if (w && XGetWindowAttributes(d, w, &a) && a.width > 50 && a.height > 50 &&
        SeveralColours(d, w, 0, 0, a.width, a.height)) {
      painted = Now() - start;
      break;
    }
    usleep(200);
  }
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
  if (painted < 0) return 1;
  printf("%.1f\n", painted);
  return 0;
}

typedef int (*FakeKey)(Display*, unsigned int, Bool, unsigned long);

static XImage* Grab(Display* d, Window w, const int* r) {
  return XGetImage(d, w, r[0], r[1], (unsigned)r[2], (unsigned)r[3], AllPlanes, ZPixmap);
}

static int Same(XImage* a, XImage* b) {
  return a->height == b->height &&
         memcmp(a->data, b->data, (size_t)(a->bytes_per_line * a->height)) == 0;
}

static int Keys(Display* d, Window w, int count, const int* meter, const int* text) {
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  FakeKey fake = NULL;
  /* dlsym gives an object pointer; POSIX lets it hold a function's. */
  void* symbol = xtst != NULL ? dlsym(xtst, "XTestFakeKeyEvent") : NULL;
  memcpy(&fake, &symbol, sizeof fake);
  if (fake == NULL) {
    fprintf(stderr, "x_watch: no XTest (libXtst.so.6)\n");
    return 2;
  }
  const unsigned key = XKeysymToKeycode(d, XK_a);
  for (int n = 0; n < count; ++n) {
    usleep(300000);
    XImage* meterBefore = Grab(d, w, meter);
    XImage* textBefore = Grab(d, w, text);
    if (meterBefore == NULL || textBefore == NULL) return 1;
    const double pressed = Now();
    fake(d, key, True, 0);
    fake(d, key, False, 0);
    XFlush(d);
    double meterAt = -1, textAt = -1;
    while ((meterAt < 0 || textAt < 0) && Now() - pressed < 1000) {
      XImage* m = meterAt < 0 ? Grab(d, w, meter) : NULL;
      if (m != NULL) {
        if (!Same(m, meterBefore)) meterAt = Now() - pressed;
        XDestroyImage(m);
      }
      XImage* t = textAt < 0 ? Grab(d, w, text) : NULL;
      if (t != NULL) {
        if (!Same(t, textBefore)) textAt = Now() - pressed;
        XDestroyImage(t);
      }
    }
    printf("%.2f %.2f\n", textAt, meterAt);
    fflush(stdout);
    XDestroyImage(meterBefore);
    XDestroyImage(textBefore);
  }
  return 0;
}

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (d == NULL) {
    fprintf(stderr, "x_watch: no X display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  if (argc >= 4 && strcmp(argv[1], "paint") == 0) return Paint(d, argv[2], argv + 3);
  if (argc == 12 && strcmp(argv[1], "keys") == 0) {
    int meter[4], text[4];
    for (int i = 0; i < 4; ++i) meter[i] = atoi(argv[4 + i]);
    for (int i = 0; i < 4; ++i) text[i] = atoi(argv[8 + i]);
    return Keys(d, (Window)strtoul(argv[2], NULL, 0), atoi(argv[3]), meter, text);
  }
  fprintf(stderr,
          "usage: x_watch paint NAME PROGRAM [ARGS...] | keys WINDOW COUNT X Y W H TX TY TW TH\n");
  return 2;
}
