// Test tool: drops a file on a window the way a file manager does (the XDND
// protocol, version 5), at a point given in the window's own coordinates.
// Exits 0 once the window took the drop and said it has finished, 1 when it
// refused it or there was no such window, 3 when it never answered.
//
// Usage: zm_x11_drop_file TITLE X Y PATH
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "X11FindWindow.h"

namespace {

// Percent-escapes what a file URL may not hold as it is.
std::string FileUrl(const char* path)
{
    std::string url = "file://";
    // The bytes are read as unsigned so that those of a UTF-8 name above 0x7F print as two hex
    // digits: é becomes "%C3%A9", not a sign-extended number cut short by the buffer.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
        // Setting bit 0x20 folds upper case onto lower, so one range covers both. The loop stops
        // at the NUL, which strchr would otherwise count as a match.
        if (std::strchr("/-_.~", *p) || (*p >= '0' && *p <= '9') || ((*p | 0x20) >= 'a' && (*p | 0x20) <= 'z')) {
            url += static_cast<char>(*p);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", *p);
            url += escaped;
        }
    }
    return url + "\r\n";
}

// With an empty event mask the server delivers the event to the client that created the target
// window. The flush matters on the refusal path, where the program exits straight after XdndLeave.
void SendMessage(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace

// Plays the source's side of the drag: it claims the selection, announces the file and its
// position, then lets the target's answers drive the loop. Wrong usage or a missing display exits
// with 2.
int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s TITLE X Y PATH\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    // Looks once, without waiting, so the window must already be mapped.
    const Window target = FindViewable(display, root, argv[1]);
    if (target == 0) {
        std::fprintf(stderr, "no window titled %s\n", argv[1]);
        return 1;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    // XdndPosition carries root coordinates, so the point is translated from the window's own.
    XTranslateCoordinates(display, target, root, std::atoi(argv[2]), std::atoi(argv[3]), &x, &y, &child);

    const Atom selection = XInternAtom(display, "XdndSelection", False);
    const Atom uriList = XInternAtom(display, "text/uri-list", False);
    const Atom copy = XInternAtom(display, "XdndActionCopy", False);
    // Never mapped: it only owns the selection and gives the target a window to answer. Ownership
    // is taken before XdndEnter, as the target may ask for the data from then on.
    const Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, source, CurrentTime);
    const std::string data = FileUrl(argv[4]);

    // The top byte of the second value is the protocol version; its low bit stays clear because
    // the one type offered fits in the message itself.
    SendMessage(display, target, XInternAtom(display, "XdndEnter", False), static_cast<long>(source), 5L << 24,
                static_cast<long>(uriList), 0, 0);
    // Packs x above y: 300,200 becomes 300 * 65536 + 200 = 19661000. The mask keeps a negative y
    // from overwriting x.
    SendMessage(display, target, XInternAtom(display, "XdndPosition", False), static_cast<long>(source), 0,
                (static_cast<long>(x) << 16) | (y & 0xFFFF), CurrentTime, static_cast<long>(copy));
    const Atom status = XInternAtom(display, "XdndStatus", False);
    const Atom finished = XInternAtom(display, "XdndFinished", False);
    // One deadline for the whole exchange, not for each answer.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool dropped = false;
    while (std::chrono::steady_clock::now() < end) {
        // XNextEvent would block past the deadline, so it is called only when an event is waiting.
        if (!XPending(display)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // Only the first status is acted on, so XdndDrop is sent once at most.
        if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
            if ((event.xclient.data.l[1] & 1) == 0) {
                std::fprintf(stderr, "the drop was refused\n");
                SendMessage(display, target, XInternAtom(display, "XdndLeave", False), static_cast<long>(source), 0, 0,
                            0, 0);
                return 1;
            }
            SendMessage(display, target, XInternAtom(display, "XdndDrop", False), static_cast<long>(source), 0,
                        CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == SelectionRequest) {
            // The target asks for the data: the file's address.
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None tells the requestor that the conversion was refused; it stands for any target
            // but the URI list.
            reply.xselection.property = None;
            if (request.target == uriList) {
                // The property is written before the notify goes out, since the requestor reads it
                // on that event.
                XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            // Version 5 says whether the drop was taken.
            const bool taken = (event.xclient.data.l[1] & 1) != 0;
            if (!taken)
                std::fprintf(stderr, "the window finished without taking the drop\n");
            XCloseDisplay(display);
            return taken ? 0 : 1;
        }
    }
    std::fprintf(stderr, "the window did not answer\n");
    return 3;
}
