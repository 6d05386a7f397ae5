// Every test program keeps the libraries from outside this tree loaded to its
// end. A library unloaded before the leak check at exit (the GL driver when
// Qt closes its display, an EGL vendor library when the last display goes)
// takes its global variables with it: a block it keeps for the whole process
// then reads as leaked, and with no module left to name it by, no
// suppression can match it. Kept loaded, such a block stays reachable from
// the library, and what a library truly loses is still named by its module.
// Our own libraries (the test plug-ins) unload as they do in the program, so
// that their leaks count.
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <string>

namespace {

bool IsInside(const std::string& path, const char* folder)
{
    return path.rfind(std::string(folder) + "/", 0) == 0;
}

// Whether the library was loaded from outside the source and build folders.
// A library whose file cannot be found again is left to unload.
bool IsOutsideLibrary(void* handle)
{
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
        map->l_name[0] == '\0')
        return false;
    char* real = realpath(map->l_name, nullptr);
    if (real == nullptr)
        return false;
    const std::string path = real;
    std::free(real);
    return !IsInside(path, ZM_SOURCE_DIR) && !IsInside(path, ZM_BINARY_DIR);
}

}  // namespace

// Every library's dlclose comes here first (the test program exports it).
extern "C" int dlclose(void* handle)
{
    using Close = int (*)(void*);
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    if (IsOutsideLibrary(handle))
        return 0;
    return next(handle);
}
