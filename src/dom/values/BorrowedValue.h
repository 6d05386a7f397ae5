// A value that belongs to somebody else (a node's bounding-box corner, its
// global transform), seen by a script object without owning it. The owner
// hands over a lifetime token with the pointer; once the owner has dropped
// the token the reference reads as gone, so a script object that outlives
// the component never reaches freed memory.
#pragma once

#include <memory>

template <class T>
class CBorrowedValue {
public:
    void Set(T* value, std::weak_ptr<const void> lifetime)
    {
        m_Value = value;
        m_Lifetime = value ? std::move(lifetime) : std::weak_ptr<const void>();
    }
    void Clear() { Set(nullptr, {}); }
    // The value, or null when none was set or its owner has gone.
    T* Get() const { return m_Value && !m_Lifetime.expired() ? m_Value : nullptr; }

private:
    T* m_Value = nullptr;
    std::weak_ptr<const void> m_Lifetime;
};
