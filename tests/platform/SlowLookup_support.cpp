/*
 * A lookup of a slow name blocks inside getaddrinfo on a condition variable until the generation
 * it saw on entry changes or the limit runs out, and then reports EAI_NONAME. CSlowLookups works
 * on the same process-wide state: it reads the counters under the lock and raises the generation
 * to wake the waiters. Its instances therefore share one set of waits, and destroying one releases
 * them all. Other names go on to the next getaddrinfo in library search order.
 */
#include "platform/SlowLookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr const char* kSlowSuffix = "slow.invalid";

// Never freed: a lookup may still wait when the program ends.
struct CLookupState {
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    int waiting = 0;
    unsigned generation = 0;  // a release ends the waits of earlier generations
};

CLookupState& State()
{
    static CLookupState* const state = new CLookupState;
    return *state;
}

std::chrono::seconds Limit()
{
    const char* text = std::getenv("ZM_SLOW_LOOKUP_SECONDS");
    // atoi gives 0 for text that is no number, so unset, unreadable, zero and negative values all
    // end as 120.
    const int seconds = text ? std::atoi(text) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 120);
}

// A line for each lookup that begins, when ZM_SLOW_LOOKUP_LOG names a file:
// how a test tells from outside that a preloaded program is looking up.
void NoteLookup(const char* node)
{
    const char* log = std::getenv("ZM_SLOW_LOOKUP_LOG");
    if (!log)
        return;
    if (FILE* file = std::fopen(log, "a")) {
        std::fprintf(file, "lookup %s\n", node);
        std::fclose(file);
    }
}

bool IsSlowName(const char* node)
{
    const size_t length = std::strlen(node);
    const size_t suffix = std::strlen(kSlowSuffix);
    // Only the last 12 bytes count, case included: "a.slow.invalid" matches, and so does
    // "slow.invalid" itself.
    return length >= suffix && std::strcmp(node + length - suffix, kSlowSuffix) == 0;
}

using LookupFunction = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (node && IsSlowName(node)) {
        CLookupState& state = State();
        std::unique_lock<std::mutex> lock(state.lock);
        ++state.started;
        ++state.waiting;
        NoteLookup(node);
        // Noted before wait_for gives up the lock. A release that moves 5 to 6 ends the waits that
        // noted 5; a lookup beginning afterwards notes 6 and waits for the next release.
        const unsigned generation = state.generation;
        state.changed.wait_for(lock, Limit(), [&] { return state.generation != generation; });
        --state.waiting;
        return EAI_NONAME;
    }
    static const auto system = reinterpret_cast<LookupFunction>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return system ? system(node, service, hints, result) : EAI_SYSTEM;
}

CSlowLookups::CSlowLookups()
{
    std::lock_guard<std::mutex> lock(State().lock);
    m_StartedBefore = State().started;
}

CSlowLookups::~CSlowLookups()
{
    Release();
}

int CSlowLookups::Started() const
{
    std::lock_guard<std::mutex> lock(State().lock);
    return State().started - m_StartedBefore;
}

int CSlowLookups::Waiting()
{
    std::lock_guard<std::mutex> lock(State().lock);
    return State().waiting;
}

void CSlowLookups::Release()
{
    std::lock_guard<std::mutex> lock(State().lock);
    ++State().generation;
    State().changed.notify_all();
}
