// Whether a library is loaded in the test's process, for the checks of
// which libraries a path brings in (run in a process of their own, which
// nothing else has loaded them into).
#pragma once

#include <link.h>

#include <cstring>

// Whether a loaded library's file name holds the text ("libavdevice.so").
inline bool LibraryLoaded(const char* name)
{
    struct CSearch {
        const char* name;
        bool found;
    } search{name, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<CSearch*>(data);
            s->found = s->found || (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, s->name) != nullptr);
            return 0;
        },
        &search);
    return search.found;
}
