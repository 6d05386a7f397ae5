/*
 * Opens a group of libraries, all or nothing, and searches their handles for symbols in the order
 * given.
 */
#include "platform/SharedLibraries.h"

#include <dlfcn.h>

std::vector<void*> OpenSharedLibraries(std::span<const char* const> names)
{
    std::vector<void*> libraries;
    for (const char* name : names) {
        // RTLD_NOW makes an unresolved function fail here rather than at its first call.
        void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return {};  // those opened stay: a later attempt finds them loaded
        libraries.push_back(library);
    }
    return libraries;
}

void* FindSharedSymbol(const std::vector<void*>& libraries, const char* name)
{
    for (void* library : libraries)
        if (void* symbol = dlsym(library, name))
            return symbol;
    return nullptr;
}
