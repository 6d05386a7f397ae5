// The single-owner pointer. Plain reading may give null; the guarded accesses
// (GetChecked, *, ->) raise kErrorEmptyPointer (0xFFFFFFFF) on an empty holder.
#pragma once

#include <utility>

#include "foundation/errors/ZVException.h"

template <class T>
class AutoPtr {
public:
    AutoPtr() = default;
    explicit AutoPtr(T* object) : m_Object(object) {}
    AutoPtr(AutoPtr&& other) noexcept : m_Object(other.Take()) {}
    AutoPtr& operator=(AutoPtr&& other) noexcept
    {
        if (this != &other)
            Reset(other.Take());
        return *this;
    }
    AutoPtr(const AutoPtr&) = delete;
    AutoPtr& operator=(const AutoPtr&) = delete;
    ~AutoPtr() { delete m_Object; }

    T* Get() const { return m_Object; }
    T* GetChecked() const
    {
        if (!m_Object)
            ZV_THROW(kErrorEmptyPointer);
        return m_Object;
    }
    T& operator*() const { return *GetChecked(); }
    T* operator->() const { return GetChecked(); }
    explicit operator bool() const { return m_Object != nullptr; }

    // Hands the object to the caller and leaves the holder empty.
    T* Take() { return std::exchange(m_Object, nullptr); }
    // Deletes the held object unless it is the one given.
    void Reset(T* object = nullptr)
    {
        if (object != m_Object)
            delete std::exchange(m_Object, object);
    }
    void Swap(AutoPtr& other) noexcept { std::swap(m_Object, other.m_Object); }

private:
    T* m_Object = nullptr;
};
