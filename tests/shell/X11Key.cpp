// Test tool: presses or releases keys by their X key symbols through the
// server's test extension, on each key's own keycode and with no modifier
// added (a right Shift pressed alone, which a typing tool would not do).
//
// Usage: zm_x11_key KEYSYM down|up
//        zm_x11_key press KEYSYM...
// "press" holds the keys in order and lets them go in reverse (Control_L o is
// Ctrl+O) in one request to the server. Separate "down" and "up" runs leave
// the key held for as long as the second run takes to start, which on a busy
// machine can pass the server's repeat delay: the key then repeats.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    const bool press = argc >= 3 && std::strcmp(argv[1], "press") == 0;
    if (!press && (argc != 3 || (std::strcmp(argv[2], "down") != 0 && std::strcmp(argv[2], "up") != 0))) {
        std::fprintf(stderr, "usage: %s KEYSYM down|up\n       %s press KEYSYM...\n", argv[0], argv[0]);
        return 2;
    }
    using FakeKeyEvent = int (*)(Display*, unsigned int, Bool, unsigned long);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    auto fake = xtst ? reinterpret_cast<FakeKeyEvent>(dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!fake || !display) {
        std::fprintf(stderr, "no display or test extension\n");
        return 1;
    }
    std::vector<KeyCode> keycodes;
    for (int i = press ? 2 : 1; i < (press ? argc : 2); ++i) {
        const KeySym keysym = XStringToKeysym(argv[i]);
        const KeyCode keycode = keysym != NoSymbol ? XKeysymToKeycode(display, keysym) : 0;
        if (keycode == 0) {
            std::fprintf(stderr, "no key %s\n", argv[i]);
            return 1;
        }
        keycodes.push_back(keycode);
    }
    if (press) {
        for (KeyCode keycode : keycodes)
            fake(display, keycode, True, CurrentTime);
        for (auto keycode = keycodes.rbegin(); keycode != keycodes.rend(); ++keycode)
            fake(display, *keycode, False, CurrentTime);
    } else {
        fake(display, keycodes[0], std::strcmp(argv[2], "down") == 0, CurrentTime);
    }
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
