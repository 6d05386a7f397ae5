// Objects whose end waits for threads (a bundle of worker pools, a deadline
// watch) must never end on one of those threads, which would wait for
// itself, nor under a lock one of those threads may want. Their last holder
// may be anything: a job of the bundle's own pools, a caller under its lock.
// So the last holder only hands the object over, and it ends on a thread of
// the process's own (a small pool that belongs to no run and holds no lock
// of anyone's), which lets its threads go when idle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

// Runs the end on a thread of the releasing pool; never waits. Whatever the
// end raises is swallowed.
void EndElsewhere(std::function<void()> end);

// Waits until every end handed over so far has run (false when the limit
// passed first): a test that counts threads, the process's exit.
bool WaitForEndsElsewhere(int32_t limitMs);

// A shared object whose last release ends it elsewhere, whichever thread
// lets it go. End is what deletes it (a deleter with access to a private
// destructor).
template <class T, class End>
std::shared_ptr<T> ShareEndingElsewhere(T* object, End end)
{
    return std::shared_ptr<T>(object, [end](T* released) { EndElsewhere([end, released] { end(released); }); });
}
