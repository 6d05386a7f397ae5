// The observer list used wherever an object keeps listeners of one interface.
//
// Listeners may add or remove listeners, themselves included, and may even
// destroy the list while a walk over it is under way. Every walk goes through
// a live iterator that registers itself with the list; the list repairs each
// registered iterator after every insertion and erasure, so no copy of the
// listeners is taken for a walk. During a walk standing on listener k:
// - removing k or any listener before it continues with the one after k,
//   which is called exactly once;
// - removing a listener after k means that one is not called by this walk;
// - a listener added now is appended and called later in the same walk.
//
// The list holds plain pointers and owns nothing: a listener must be removed
// before it is destroyed. It has no lock; its owner serialises access.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

template <class L>
class CListenerList;

template <class L>
class IListenerIterator {
public:
    virtual ~IListenerIterator() = default;

    virtual bool IsDone() const = 0;
    virtual void Next() = 0;
    virtual void Advance(int32_t count) = 0;
    // The listener the iterator stands on; null when it stands on none.
    virtual L* Current() const = 0;

    L* Get() const { return Current(); }
    L* operator*() const { return Current(); }
    L* operator->() const { return Current(); }
};

// The live iterator. Its index may be -1 (one before the first listener, after
// the first one was erased under it) or the count (the end). It keeps no
// pointer into the list's storage, only the index, so it stays valid when the
// storage moves.
template <class L>
class CListenerIterator final : public IListenerIterator<L> {
public:
    explicit CListenerIterator(CListenerList<L>& list) : m_List(&list), m_Elements(&list.RegisterIterator(this)) {}
    ~CListenerIterator() override
    {
        if (m_List)
            m_List->UnregisterIterator(this);
    }
    CListenerIterator(const CListenerIterator&) = delete;
    CListenerIterator& operator=(const CListenerIterator&) = delete;

    bool IsDone() const override { return !m_List || m_Index >= Count(); }
    void Next() override
    {
        if (m_List && m_Index < Count())
            ++m_Index;
    }
    // Moves by count listeners (negative moves back), stopping one before the
    // first or at the end.
    void Advance(int32_t count) override
    {
        if (m_List)
            m_Index = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_Index} + count, -1, Count()));
    }
    L* Current() const override
    {
        if (!m_List || m_Index < 0 || m_Index >= Count())
            return nullptr;
        return (*m_Elements)[static_cast<size_t>(m_Index)];
    }

    // Called by the list after it appended or erased the element at index.
    void OnInserted(int32_t index)
    {
        if (index <= m_Index)
            ++m_Index;
    }
    void OnRemoved(int32_t index)
    {
        if (index <= m_Index)
            --m_Index;
    }
    // Called by the list's destructor: the walk ends at its next check.
    void Detach()
    {
        m_List = nullptr;
        m_Elements = nullptr;
    }

    int32_t GetIndex() const { return m_Index; }
    bool IsAttached() const { return m_List != nullptr; }

private:
    int32_t Count() const { return static_cast<int32_t>(m_Elements->size()); }

    CListenerList<L>* m_List;
    const std::vector<L*>* m_Elements;
    int32_t m_Index = 0;
};

template <class L>
class CListenerList {
public:
    CListenerList() = default;
    CListenerList(const CListenerList&) = delete;
    CListenerList& operator=(const CListenerList&) = delete;
    // Ends every walk still under way; the listeners are untouched.
    virtual ~CListenerList()
    {
        for (CListenerIterator<L>* iterator : m_Iterators)
            iterator->Detach();
    }

    // Appends without looking for an earlier entry. A null listener could
    // never be called and is ignored.
    void Add(L* listener)
    {
        if (!listener)
            return;
        m_Elements.push_back(listener);
        const auto index = static_cast<int32_t>(m_Elements.size() - 1);
        for (CListenerIterator<L>* iterator : m_Iterators)
            iterator->OnInserted(index);
    }

    // Erases the first entry of the listener; later duplicates stay.
    void Remove(L* listener)
    {
        for (CListenerIterator<L> it(*this); !it.IsDone(); it.Next()) {
            if (it.Current() == listener) {
                EraseAt(it);
                return;
            }
        }
    }

    // Afterwards the listener stands once more, at the end.
    void Replace(L* listener)
    {
        Remove(listener);
        Add(listener);
    }

    // Calls the operation on every listener in order. The arguments are taken
    // once by value, and every listener receives those same copies.
    template <class R, class... Params>
    void ForEach(R (L::*operation)(Params...), std::type_identity_t<std::decay_t<Params>>... args)
    {
        // Only the iterator is touched after a call: a listener may destroy
        // this list, which detaches the iterator.
        for (CListenerIterator<L> it(*this); !it.IsDone(); it.Next())
            (it.Current()->*operation)(args...);
    }

    // Erases the element the iterator stands on and repairs every registered
    // iterator, that one included.
    void EraseAt(CListenerIterator<L>& iterator)
    {
        const int32_t index = iterator.GetIndex();
        if (!iterator.IsAttached() || index < 0 || index >= GetCount())
            return;
        m_Elements.erase(m_Elements.begin() + index);
        for (CListenerIterator<L>* registered : m_Iterators)
            registered->OnRemoved(index);
    }

    const std::vector<L*>& RegisterIterator(CListenerIterator<L>* iterator)
    {
        m_Iterators.push_back(iterator);
        return m_Elements;
    }
    void UnregisterIterator(CListenerIterator<L>* iterator)
    {
        auto found = std::find(m_Iterators.begin(), m_Iterators.end(), iterator);
        if (found != m_Iterators.end())
            m_Iterators.erase(found);
    }

    int32_t GetCount() const { return static_cast<int32_t>(m_Elements.size()); }
    bool IsEmpty() const { return m_Elements.empty(); }
    bool Contains(const L* listener) const
    {
        return std::find(m_Elements.begin(), m_Elements.end(), listener) != m_Elements.end();
    }
    // The listeners in order; for inspection only.
    const std::vector<L*>& GetListeners() const { return m_Elements; }

private:
    std::vector<L*> m_Elements;
    std::vector<CListenerIterator<L>*> m_Iterators;
};
