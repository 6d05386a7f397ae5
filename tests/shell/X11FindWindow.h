// For the test tools that act on the program's windows as a desktop would:
// finding a mapped window by its title.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

// Whether the window's title is the given one: its UTF-8 title (a title
// outside Latin-1 has no plain WM_NAME), else its WM_NAME.
inline bool HasTitle(Display* display, Window window, const char* title)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* utf8 = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 4096, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                           &utf8) == Success &&
        utf8 != nullptr) {
        const bool same = format == 8 && count == std::strlen(title) && std::memcmp(utf8, title, count) == 0;
        XFree(utf8);
        return same;
    }
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || name == nullptr)
        return false;
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    return same;
}

// The first mapped window below the parent whose title is the given one, 0
// when there is none.
inline Window FindViewable(Display* display, Window parent, const char* title)
{
    Window root = 0;
    Window parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (HasTitle(display, children[i], title) && XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found = children[i];
        if (found == 0)
            found = FindViewable(display, children[i], title);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}
