// The keys of one animated float channel, as a shared media buffer (kind 4)
// that animation tracks hold or copy. The animator owns its keys, keeps them
// in ascending time (keys of equal time in the order they were added), links
// each key to its list neighbours, and answers the value at a time.
//
// Loading adds keys one by one, usually in time order: a key goes in after
// the keys of its time, and only its neighbours are relinked, so loading n
// keys costs n binary searches rather than n sorts. Lookups remember where
// the last one ended, so steadily advancing times cost a step or two.
//
// No lock: even a lookup writes the remembered position.
#pragma once

#include <cstdint>
#include <vector>

#include "components/animation/BezierKey.h"
#include "foundation/errors/ClassInfo.h"
#include "foundation/values/AutoPtr.h"
#include "media/buffers/SharedBuffer.h"

class CBezierAnimator;

// A position in one animator's key list; made by Begin and End, invalid
// after the list changes.
class CBezierKeyIterator {
public:
    CBezierKeyIterator(AutoPtr<CBezierKey>* slot, CBezierAnimator* animator) : m_Slot(slot), m_Animator(animator) {}

    CBezierKeyIterator& operator++()
    {
        ++m_Slot;
        return *this;
    }
    bool operator==(const CBezierKeyIterator& other) const { return m_Slot == other.m_Slot; }
    CBezierKey& operator*() const { return **m_Slot; }
    CBezierKey* operator->() const { return m_Slot->GetChecked(); }

    int32_t GetTime() const { return (*this)->GetTime(); }
    // The list is sorted again before the animator's next read.
    void SetTime(int32_t time);
    float GetValue() const { return (*this)->GetValue(); }
    // This key's control values follow; its neighbours' at the next relink.
    void SetValue(float value) { (*this)->SetValue(value, true); }
    void SetEase(int32_t easeIn, int32_t easeOut);
    void GetEase(int32_t& easeIn, int32_t& easeOut) const;
    bool Contains(int32_t time) const { return (*this)->Contains(time); }

private:
    AutoPtr<CBezierKey>* m_Slot;
    CBezierAnimator* m_Animator;
};

class CBezierAnimator : public CSharedBuffer {
public:
    CBezierAnimator();
    // A copy of the source's keys, sorted (empty for null).
    explicit CBezierAnimator(const CBezierAnimator* source);
    CBezierAnimator& operator=(const CBezierAnimator& other)
    {
        CopyKeysFrom(&other);
        return *this;
    }
    ~CBezierAnimator() override;

    // Takes the key. It goes after every key of its time (the list sorted
    // and relinked first when a key was re-timed or edited since the last
    // sort); the position of the first key of its time is returned. A null
    // key raises 0xFFFFFFFF; a key that an animator (this one or another)
    // already owns raises 0x80004005 and stays with its owner: the holder
    // given lets go of it without deleting it.
    CBezierKeyIterator AddKey(AutoPtr<CBezierKey> key);
    // Copies of the source's keys in its stored order, then sorted; a null
    // source (or this animator itself) leaves the sorted own keys.
    void CopyKeysFrom(const CBezierAnimator* source);
    // Deletes every key.
    void ClearKeys();
    // Stable sort by time, then relink.
    void SortKeys();
    // Adds delta to every time, saturating at the int32 limits, then sorts.
    void ShiftTimes(int32_t delta);

    // Sort first when a key was re-timed through an iterator.
    CBezierKeyIterator Begin();
    CBezierKeyIterator End();
    // The first key in list order with the key's time, else End.
    CBezierKeyIterator FindKey(const CBezierKey& key);
    // FindKey for the time truncated toward zero.
    CBezierKeyIterator FindKeyAt(float time);

    // The value at the time: before the first key the first key's value,
    // after the last the last key's; at a time that several keys share, the
    // search direction picks among them. False, output untouched, without keys.
    bool GetValueAt(int32_t time, float& value);
    // Every key flagged from-current takes the value, and when any did, every
    // control value is recomputed; no sort, the remembered position stays.
    void SetFromCurrentValue(float value);
    int32_t GetKeyCount() const { return static_cast<int32_t>(m_Keys.size()); }

    // For the memory report: the key list's size.
    void ReportMembers(CTrackedObject& record);

    // Set once by whoever takes ownership of the animator through a handle
    // of its own (an animation track), so that nobody takes it twice.
    bool IsAdopted() const { return m_Adopted; }
    void SetAdopted() { m_Adopted = true; }

private:
    friend class CBezierKey;
    friend class CBezierKeyIterator;

    // A key that this animator owns had its time or value changed directly.
    void NoteKeyEdited() { m_KeysEdited = true; }
    void SortIfNeeded();
    void SortAndRelink();
    // Relinks every key, first to last.
    void RelinkKeys();
    // Links the key at index with its list neighbours and refreshes the
    // three control values that depend on it.
    void LinkAt(size_t index);
    CBezierKeyIterator IteratorAt(size_t index);

    int32_t m_CachedIndex = -1;
    std::vector<AutoPtr<CBezierKey>> m_Keys;
    bool m_NeedsSort = true;
    // Keys were re-timed or given values directly since the last full sort:
    // the list may be out of order or its control values out of date.
    bool m_KeysEdited = false;
    bool m_Adopted = false;
    CInstanceCounter<g_ClassInfo_CBezierAnimator, CBezierAnimator> m_Instance;
};
