/*
 * Taps Caps Lock by sending a fake press and release over a short-lived X connection. The X
 * functions are looked up at run time, once per process, and each later call reuses the pointers.
 * A step that fails makes the result false.
 */
#include "platform/window/XTestKeyboard.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

// The few X entry points used, by their documented signatures; the display
// and the booleans are opaque here.
using OpenDisplay = void* (*)(const char*);
using CloseDisplay = int (*)(void*);
using Flush = int (*)(void*);
using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
using FakeKeyEvent = int (*)(void*, unsigned int, int, unsigned long);
constexpr unsigned long kCapsLockKeysym = 0xFFE5;

struct CXLibraries {
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Flush flush = nullptr;
    KeysymToKeycode keysymToKeycode = nullptr;
    FakeKeyEvent fakeKeyEvent = nullptr;

    CXLibraries()
    {
        // Kept loaded for the process's life once found.
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        // Both libraries are needed. If either is missing, the pointers stay null and Usable
        // reports false.
        if (!x11 || !xtst)
            return;
        openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
        flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
        keysymToKeycode = reinterpret_cast<KeysymToKeycode>(dlsym(x11, "XKeysymToKeycode"));
        fakeKeyEvent = reinterpret_cast<FakeKeyEvent>(dlsym(xtst, "XTestFakeKeyEvent"));
    }
    bool Usable() const { return openDisplay && closeDisplay && flush && keysymToKeycode && fakeKeyEvent; }
};

}  // namespace

bool ToggleCapsLockWithXTest()
{
    if (std::getenv("DISPLAY") == nullptr)
        return false;
    // Built on the first call that gets past the DISPLAY check. A failed load is remembered too
    // and not tried again.
    static const CXLibraries libraries;
    if (!libraries.Usable())
        return false;
    void* display = libraries.openDisplay(nullptr);
    if (!display)
        return false;
    const unsigned char keycode = libraries.keysymToKeycode(display, kCapsLockKeysym);
    bool sent = false;
    // Keycode 0 means that no key carries this keysym, so nothing is sent.
    if (keycode != 0) {
        // The third argument is 1 for press and 0 for release; the release is sent only if the
        // press call succeeded.
        sent =
            libraries.fakeKeyEvent(display, keycode, 1, 0) != 0 && libraries.fakeKeyEvent(display, keycode, 0, 0) != 0;
        libraries.flush(display);
    }
    libraries.closeDisplay(display);
    return sent;
}
