// Test tool: presses or releases one key by its X key symbol through the
// server's test extension, on the key's own keycode and with no modifier
// added (a right Shift pressed alone, which a typing tool would not do).
//
// Usage: zm_x11_key KEYSYM down|up
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "down") != 0 && std::strcmp(argv[2], "up") != 0)) {
        std::fprintf(stderr, "usage: %s KEYSYM down|up\n", argv[0]);
        return 2;
    }
    using FakeKeyEvent = int (*)(Display*, unsigned int, Bool, unsigned long);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    auto fake = xtst ? reinterpret_cast<FakeKeyEvent>(dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
    Display* display = XOpenDisplay(nullptr);
    const KeySym keysym = XStringToKeysym(argv[1]);
    const KeyCode keycode = display && keysym != NoSymbol ? XKeysymToKeycode(display, keysym) : 0;
    if (!fake || keycode == 0) {
        std::fprintf(stderr, "no display, test extension or key %s\n", argv[1]);
        return 1;
    }
    fake(display, keycode, std::strcmp(argv[2], "down") == 0, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
