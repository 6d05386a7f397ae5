// For the test tools that act on the program's windows as a desktop would:
// finding a mapped window by its title.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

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
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name != nullptr) {
            if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        if (found == 0)
            found = FindViewable(display, children[i], title);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}
