/*
 * Predicts from the environment whether Qt could open windows, by making the same first contact
 * with the display itself. Platform names are listed in the order Qt would take them, and the
 * first one that answers settles the matter as reachable. Connections made on the way are closed
 * again, so only the answer and a reason for failure remain.
 */
#include "platform/window/DesktopProbe.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// An unset variable and one set to nothing both come back as an empty string, so callers test only
// for empty.
std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The platforms Qt tries, in order: QT_QPA_PLATFORM's list without options,
// else the X server, after Wayland in a Wayland session.
std::vector<std::string> PlatformsToTry()
{
    std::vector<std::string> platforms;
    const std::string chosen = Setting("QT_QPA_PLATFORM");
    if (chosen.empty()) {
        if (Setting("XDG_SESSION_TYPE") == "wayland")
            platforms.push_back("wayland");
        platforms.push_back("xcb");
        return platforms;
    }
    size_t start = 0;
    for (;;) {
        // For "wayland:opt;xcb" the first round finds ';' at 11 and cuts "wayland:opt" at the
        // colon to "wayland"; the next starts at 12, finds no ';' and takes "xcb" as the last
        // entry.
        const size_t end = chosen.find(';', start);
        std::string entry = chosen.substr(start, end == std::string::npos ? std::string::npos : end - start);
        entry = entry.substr(0, entry.find(':'));
        if (!entry.empty())
            platforms.push_back(entry);
        if (end == std::string::npos)
            return platforms;
        start = end + 1;
    }
}

// Through the X client library Qt itself loads, so nothing is linked for it.
bool CanReachX(std::string& reason)
{
    const std::string display = Setting("DISPLAY");
    if (display.empty()) {
        reason = "DISPLAY is not set";
        return false;
    }
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        reason = "the X client library is missing";
        return false;
    }
    auto connect = reinterpret_cast<Connect>(dlsym(library, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(library, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "xcb_disconnect"));
    bool reached = false;
    if (connect && hasError && disconnect) {
        void* connection = connect(display.c_str(), nullptr);
        // xcb_connect hands back an object even when the connection failed, so a non-null pointer
        // proves nothing until the error check gives 0. The failed object still has to be released
        // with xcb_disconnect, and before dlclose unloads that function.
        reached = connection != nullptr && hasError(connection) == 0;
        if (connection)
            disconnect(connection);
    }
    dlclose(library);
    if (!reached)
        reason = "cannot connect to the display " + display;
    return reached;
}

bool CanReachWayland(std::string& reason)
{
    std::string name = Setting("WAYLAND_DISPLAY");
    if (name.empty())
        name = "wayland-0";
    const std::string path = name[0] == '/' ? name : Setting("XDG_RUNTIME_DIR") + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool reached = false;
    // The strict comparison leaves room for the terminating zero that the copy below includes.
    if (path[0] == '/' && path.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        reached = socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (socket >= 0)
            ::close(socket);
    }
    if (!reached)
        reason = "cannot connect to the Wayland display " + name;
    return reached;
}

}  // namespace

bool CanReachDesktop(std::string& reason)
{
    std::string why;
    for (const std::string& platform : PlatformsToTry()) {
        if (platform == "xcb") {
            if (CanReachX(why))
                return true;
        } else if (platform == "wayland") {
            if (CanReachWayland(why))
                return true;
        } else {
            // Offscreen, VNC, a frame buffer: Qt needs no display for these.
            return true;
        }
    }
    // Each failed attempt overwrites the text, so the caller reads about the last platform tried:
    // the X server when Wayland and then X both fail.
    reason = why;
    return false;
}
