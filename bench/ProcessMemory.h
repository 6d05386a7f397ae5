// What the process holds now, as benchmarks measure it: resident pages
// (/proc/self/statm) and the heap in use (mallinfo2).
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

// Pages the process has in memory now: all of them, and those backed by no
// file (its data, not the program's and libraries' code and read-only data).
struct CResidentPages {
    long all = 0;
    long fileBacked = 0;
};

inline CResidentPages ResidentPages()
{
    CResidentPages pages;
    long size = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld %ld", &size, &pages.all, &pages.fileBacked) != 3)
            pages = {};
        std::fclose(statm);
    }
    return pages;
}

inline double ResidentBytes()
{
    return static_cast<double>(ResidentPages().all) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

inline double AnonymousResidentBytes()
{
    const CResidentPages pages = ResidentPages();
    return static_cast<double>(pages.all - pages.fileBacked) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Bytes the heap hands out now (every arena, and the blocks mapped apart).
inline double HeapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}
