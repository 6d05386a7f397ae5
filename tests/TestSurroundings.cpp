// Every test program starts in the same surroundings on every machine,
// whatever the environment of the shell or CI job that started it: no
// outside display or session bus, Mesa's software rasteriser whatever GPU
// the machine has, a home folder of the build's own, the UTF-8 C locale,
// UTC and the usual file mode mask, none of the program's or Qt's settings
// from the user's environment.
// A test that needs a display makes its own (XvfbRun.h). The programs a test
// starts inherit these; a test program started by another test (a run on a
// display of its own) keeps what its parent gave it, changes included.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kSettledVariable = "ZM_TEST_SURROUNDINGS";
constexpr const char* kMesaEglVendor = "/usr/share/glvnd/egl_vendor.d/50_mesa.json";

// The names of the variables that begin with PREFIX.
std::vector<std::string> NamesStartingWith(const char* prefix)
{
    std::vector<std::string> names;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (std::strncmp(*entry, prefix, std::strlen(prefix)) == 0)
            if (const char* equals = std::strchr(*entry, '='))
                names.emplace_back(*entry, static_cast<size_t>(equals - *entry));
    return names;
}

__attribute__((constructor(101))) void SettleSurroundings()
{
    if (std::getenv(kSettledVariable) != nullptr)
        return;
    ::setenv(kSettledVariable, "1", 1);

    // No display or session of the user's: a desktop there (its window
    // manager, its GL driver, its accessibility bus) would decide what a test
    // sees.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR", "XAUTHORITY"})
        ::unsetenv(name);
    // A bus address that fails at once: with none, the bus library would
    // start a bus of its own for Qt.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus", 1);

    // Mesa's software rasteriser, on the drawing thread, whatever GPU or
    // vendor library the machine has: the pictures, sample counts and device
    // records the tests expect are its own. No driver thread is still running
    // or ending when a test process exits: such a thread can crash
    // LeakSanitizer's exit-time check. The shader cache (and its thread) is off.
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "true", 1);
    ::setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    ::setenv("__GLX_VENDOR_LIBRARY_NAME", "mesa", 1);
    struct stat vendor {};
    if (::stat(kMesaEglVendor, &vendor) == 0)
        ::setenv("__EGL_VENDOR_LIBRARY_FILENAMES", kMesaEglVendor, 1);
    for (const char* name : {"__EGL_VENDOR_LIBRARY_DIRS", "MESA_LOADER_DRIVER_OVERRIDE", "LIBGL_DRIVERS_PATH"})
        ::unsetenv(name);
    ::setenv("LP_NUM_THREADS", "0", 1);
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // No sound card is needed: a test that checks what is played asks for
    // SDL's disk driver itself.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);

    // The user's folders, fonts and settings stay out: a home of the build's
    // own, the XDG folders under it.
    const std::string home = ZM_BINARY_DIR "/test-home";
    ::mkdir(home.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        ::unsetenv(name);
    // Files and folders made with the usual mode mask.
    ::umask(022);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    ::setenv("TZ", "UTC", 1);

    // The program's and Qt's own settings, whoever set them, are the tests' to
    // give (a test's own knobs, such as where to keep its pictures, stay).
    for (const char* name : {"ZM_LOG", "ZM_CONFIG_HOME", "ZM_FONTS_DIR", "ZM_STARTUP_MARKS", "ZM_TEST_DX7_HARDWARE"})
        ::unsetenv(name);
    for (const std::string& name : NamesStartingWith("QT_"))
        ::unsetenv(name.c_str());
}

}  // namespace
