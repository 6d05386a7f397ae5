// Test tool: waits for a top-level window of the given title to be mapped,
// then asks it to close as a window manager's close box would
// (WM_DELETE_WINDOW). Exits 0 once asked, 1 when no such window appeared.
//
// Usage: zm_x11_close_window TITLE MILLISECONDS
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "X11FindWindow.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TITLE MILLISECONDS\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argv[2]));
    Window window = 0;
    while ((window = FindViewable(display, DefaultRootWindow(display), argv[1])) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            std::fprintf(stderr, "no window titled %s\n", argv[1]);
            XCloseDisplay(display);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (const char* pause = std::getenv("ZM_CLOSE_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pause)));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
