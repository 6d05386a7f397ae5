// A reference-counted handle to an object that keeps its own count (it
// derives from CHolderCount): the same sharing as ZVSharedPtr, without a
// count block beside each object. For objects made by the ten thousand and
// never swapped between handles.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "foundation/errors/ZVException.h"
#include "foundation/values/ZVSharedPtr.h"

// The count of the handles holding an object. A copy of the object starts
// unheld: its handles are its own.
class CHolderCount {
public:
    CHolderCount() = default;
    CHolderCount(const CHolderCount&) {}
    CHolderCount& operator=(const CHolderCount&) { return *this; }

private:
    template <class T>
    friend class ZVCountedPtr;
    // Atomic because objects built on load threads are handed to the control thread.
    mutable std::atomic<int32_t> m_Holders{0};
};

template <class T>
class ZVCountedPtr {
public:
    ZVCountedPtr() = default;
    // Holds the object (null gives an empty handle); the last handle deletes it.
    explicit ZVCountedPtr(T* object) : m_Object(object) { AddRef(); }
    ZVCountedPtr(const ZVCountedPtr& other) : m_Object(other.m_Object) { AddRef(); }
    ZVCountedPtr(ZVCountedPtr&& other) noexcept : m_Object(std::exchange(other.m_Object, nullptr)) {}
    ZVCountedPtr& operator=(const ZVCountedPtr& other)
    {
        if (m_Object != other.m_Object) {
            T* previous = m_Object;
            m_Object = other.m_Object;
            AddRef();
            Release(previous);
        }
        return *this;
    }
    ZVCountedPtr& operator=(ZVCountedPtr&& other) noexcept
    {
        if (this != &other)
            Release(std::exchange(m_Object, std::exchange(other.m_Object, nullptr)));
        return *this;
    }
    ~ZVCountedPtr() { Release(m_Object); }

    // Lets go of the held object and holds this one (empty for null).
    void Reset(T* object = nullptr)
    {
        T* previous = std::exchange(m_Object, object);
        AddRef();
        Release(previous);
    }

    // Plain read: null when empty.
    T* Get() const { return m_Object; }
    // Guarded access: raises the generic failure when there is no object.
    T& operator*() const { return *GetChecked(); }
    T* operator->() const { return GetChecked(); }
    T* GetChecked() const
    {
        if (!m_Object)
            ZV_THROW(kErrorGeneric);
        return m_Object;
    }

    bool IsEmpty() const { return m_Object == nullptr; }
    explicit operator bool() const { return !IsEmpty(); }
    // The number of handles holding the object (0 when empty).
    int32_t GetShareCount() const { return m_Object ? Count(m_Object).load(std::memory_order_acquire) : 0; }
    // True when both handles hold the same object.
    bool SharesWith(const ZVCountedPtr& other) const { return m_Object && m_Object == other.m_Object; }

private:
    static std::atomic<int32_t>& Count(const T* object) { return static_cast<const CHolderCount*>(object)->m_Holders; }
    void AddRef()
    {
        if (m_Object)
            Count(m_Object).fetch_add(1, std::memory_order_relaxed);
    }
    static void Release(T* object)
    {
        if (!object)
            return;
        // The only handle: no other can take or drop a reference meanwhile.
        if (Count(object).load(std::memory_order_acquire) == 1) {
            delete object;
            return;
        }
        const int32_t previous = Count(object).fetch_sub(1, std::memory_order_acq_rel);
        if (previous == 1)
            delete object;
        else if (previous < 1)
            ReportSharedCountBreach(previous - 1);
    }

    T* m_Object = nullptr;
};
