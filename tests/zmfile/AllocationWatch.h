// Records the largest single block that operator new hands out while a watch
// is alive, so that tests can show a hostile size never turns into a huge
// allocation. The replacement operators live in AllocationWatch_support.cpp.
#pragma once

#include <cstddef>

class CAllocationWatch {
public:
    CAllocationWatch();
    ~CAllocationWatch();
    CAllocationWatch(const CAllocationWatch&) = delete;
    CAllocationWatch& operator=(const CAllocationWatch&) = delete;

    size_t Largest() const;
};
