#include "foundation/threads/SignalStack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<bool> g_Enabled{false};

size_t PageSize()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

// One thread's stack; the one the thread had before (a sanitizer's, or none)
// comes back when the thread ends.
class CSignalStackHolder {
public:
    ~CSignalStackHolder()
    {
        if (m_Base == nullptr)
            return;
        ::sigaltstack(&m_Previous, nullptr);
        ::munmap(m_Base, m_Length);
    }

    void Ensure()
    {
        if (m_Base != nullptr)
            return;
        const size_t page = PageSize();
        const size_t size = GetThreadSignalStackSize();
        // A guard page below: a handler that runs out faults rather than
        // writing over whatever lies there.
        const size_t length = size + page;
        void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (base == MAP_FAILED)
            return;
        ::mprotect(base, page, PROT_NONE);
        stack_t stack{};
        stack.ss_sp = static_cast<char*>(base) + page;
        stack.ss_size = size;
        if (::sigaltstack(&stack, &m_Previous) != 0) {
            ::munmap(base, length);
            return;
        }
        m_Base = base;
        m_Length = length;
    }

private:
    void* m_Base = nullptr;
    size_t m_Length = 0;
    stack_t m_Previous{};
};

thread_local CSignalStackHolder t_Stack;

}  // namespace

void EnableThreadSignalStacks()
{
    g_Enabled = true;
    EnsureThreadSignalStack();
}

bool AreThreadSignalStacksEnabled()
{
    return g_Enabled.load();
}

void EnsureThreadSignalStack()
{
    if (g_Enabled.load())
        t_Stack.Ensure();
}

size_t GetThreadSignalStackSize()
{
    // Room for the crash handler's walk and writes, also under a sanitizer.
    long minimum = ::sysconf(_SC_MINSIGSTKSZ);
    if (minimum <= 0)
        minimum = MINSIGSTKSZ;
    const size_t page = PageSize();
    const size_t size = std::max<size_t>(128 * 1024, static_cast<size_t>(minimum) * 4);
    return (size + page - 1) / page * page;
}
