// A re-entrant lock and the scoped guard through which it is usually taken.
#pragma once

#include <cstdint>
#include <mutex>

// The owning thread may enter again and must leave as often as it entered.
class CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Lock() { m_Mutex.lock(); }
    void Unlock() { m_Mutex.unlock(); }
    bool TryLock() { return m_Mutex.try_lock(); }

private:
    std::recursive_mutex m_Mutex;
};

// Holds a section for the guard's scope. Each Lock is matched by one Unlock;
// whatever the guard still holds when destroyed is left then.
class CScopedLock {
public:
    explicit CScopedLock(CCriticalSection& section, bool lockNow = true) : m_Section(&section)
    {
        if (lockNow)
            Lock();
    }
    ~CScopedLock()
    {
        while (m_Depth > 0)
            Unlock();
    }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

    bool Lock()
    {
        m_Section->Lock();
        ++m_Depth;
        return true;
    }
    // Leaves once; does nothing when the guard holds nothing.
    void Unlock()
    {
        if (m_Depth <= 0)
            return;
        --m_Depth;
        m_Section->Unlock();
    }
    int32_t GetDepth() const { return m_Depth; }

private:
    CCriticalSection* m_Section;
    int32_t m_Depth = 0;
};
