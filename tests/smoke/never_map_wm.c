/* A window manager that takes every window's map request and never grants it: the game's
 * window is never shown. Runs until its X server goes. */
#include <X11/Xlib.h>
#include <stdio.h>

int main(void) {
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "never_map_wm: no display\n");
        return 1;
    }
    XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
    XSync(d, False);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev); /* map requests, configure requests: all left unanswered */
    }
}
