/*
 * Replaces the global allocation operators with malloc and free and, while at least one watch is
 * alive, raises a shared maximum whenever a larger block is requested. Watches on different
 * threads or in nested scopes share that maximum, and constructing one sets it back to zero for
 * the others.
 */
#include "zmfile/AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int> g_Watches{0};
std::atomic<size_t> g_Largest{0};

void* Allocate(size_t size)
{
    // The size is recorded before malloc runs, so a request that then fails still counts.
    if (g_Watches.load(std::memory_order_relaxed) > 0) {
        size_t seen = g_Largest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop stops once another thread has stored a size
        // at least as large.
        while (size > seen && !g_Largest.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc(0) may return null, which would otherwise be taken for a failure.
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

}  // namespace

CAllocationWatch::CAllocationWatch()
{
    g_Largest = 0;
    ++g_Watches;
}

CAllocationWatch::~CAllocationWatch()
{
    --g_Watches;
}

size_t CAllocationWatch::Largest() const
{
    return g_Largest.load();
}

void* operator new(size_t size)
{
    return Allocate(size);
}
void* operator new[](size_t size)
{
    return Allocate(size);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept
{
    std::free(block);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
