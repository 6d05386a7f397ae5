/*
 * Keeps a list of keys in time order, links each key to its list neighbours and turns a time into
 * a value by walking that list. Sorting and relinking go together, because the links feed the
 * control values that evaluation reads. m_NeedsSort marks a re-timing through an iterator and
 * makes the next read sort first; m_KeysEdited marks edits made on a key itself and waits for a
 * full sort. m_CachedIndex carries the place where one evaluation ended over to the next.
 */
#include "components/animation/BezierAnimator.h"

#include <algorithm>
#include <limits>

#include "foundation/errors/ZVException.h"
#include "foundation/math/FloatToInt.h"
#include "foundation/objects/TrackedCallbacks.h"

namespace {

bool EarlierKey(const AutoPtr<CBezierKey>& a, const AutoPtr<CBezierKey>& b)
{
    // Strictly less, so keys of equal time compare as equivalent and the stable sort leaves them
    // in their order.
    return a.Get()->GetTime() < b.Get()->GetTime();
}

// Times from files may sit at the int32 ends: a shift stops there.
int32_t ShiftedTime(int32_t time, int32_t delta)
{
    // The sum needs 64 bits: 2147483000 + 1000 would overflow int32, but here it is clamped to
    // 2147483647.
    const int64_t shifted = static_cast<int64_t>(time) + delta;
    return static_cast<int32_t>(
        std::clamp<int64_t>(shifted, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

void CBezierKeyIterator::SetTime(int32_t time)
{
    (*this)->SetTime(time);
    // The key's own SetTime raises only m_KeysEdited, which does not make a read sort; this flag
    // does. After that sort the iterator's slot may hold another key.
    m_Animator->m_NeedsSort = true;
}

void CBezierKeyIterator::SetEase(int32_t easeIn, int32_t easeOut)
{
    // Eases affect neither the order nor the neighbours' control values, so no flag is raised.
    CBezierKey& key = **this;
    key.SetEaseIn(easeIn);
    key.SetEaseOut(easeOut);
}

void CBezierKeyIterator::GetEase(int32_t& easeIn, int32_t& easeOut) const
{
    const CBezierKey& key = **this;
    easeIn = key.GetEaseIn();
    easeOut = key.GetEaseOut();
}

CBezierAnimator::CBezierAnimator()
    : CSharedBuffer(kBufferKindAnimationKeys, "BezierAnimator", static_cast<int32_t>(sizeof(CBezierAnimator)))
{
    m_TrackedObject.SetInfoProvider(new CMemberCallback<CBezierAnimator>(this, &CBezierAnimator::ReportMembers));
}

CBezierAnimator::CBezierAnimator(const CBezierAnimator* source) : CBezierAnimator()
{
    CopyKeysFrom(source);
}

CBezierAnimator::~CBezierAnimator()
{
    AnnounceRelease();
    // The member report reads the key list, which goes with this object.
    m_TrackedObject.Release();
}

void CBezierAnimator::ReportMembers(CTrackedObject& record)
{
    record.AddMemberSize("m_Keys", GetKeyCount() * static_cast<int32_t>(sizeof(CBezierKey)));
}

CBezierKeyIterator CBezierAnimator::AddKey(AutoPtr<CBezierKey> key)
{
    ZV_CHECK(key, kErrorEmptyPointer, "null key added to an animator");
    if (key.Get()->m_Owner) {
        // Two holders would delete it twice: the animator that has it keeps it.
        key.Take();
        ZV_THROW(kErrorGeneric, "key already owned by an animator");
    }
    // The binary search below needs a sorted list, and LinkAt refreshes only the keys around the
    // new one, so older edits must be settled first.
    if (m_NeedsSort || m_KeysEdited)
        SortAndRelink();
    // After every key of its time: where a stable sort of the list with the
    // key appended would put it.
    const int32_t time = key.Get()->GetTime();
    // With times 0, 100, 100, 200 and a new key at 100, the search stops at 200 and the key goes
    // in at index 3.
    const auto place = std::upper_bound(m_Keys.begin(), m_Keys.end(), time,
                                        [](int32_t t, const AutoPtr<CBezierKey>& k) { return t < k.Get()->GetTime(); });
    // Index and raw pointer are taken now, because the insertion invalidates the place and the
    // move empties the holder.
    const size_t index = static_cast<size_t>(place - m_Keys.begin());
    CBezierKey* added = key.Get();
    m_Keys.insert(place, std::move(key));
    added->m_Owner = this;
    LinkAt(index);
    m_NeedsSort = false;
    m_CachedIndex = 0;
    // For the key added at index 3 in the example above, this returns index 1, the first key at
    // 100.
    return FindKey(*added);
}

void CBezierAnimator::CopyKeysFrom(const CBezierAnimator* source)
{
    // Copying from itself must skip the clearing, which would delete the very keys to be copied.
    if (source != this) {
        ClearKeys();
        if (source) {
            m_Keys.reserve(source->m_Keys.size());
            for (const AutoPtr<CBezierKey>& key : source->m_Keys) {
                m_Keys.emplace_back(new CBezierKey(*key));
                m_Keys.back().Get()->m_Owner = this;
            }
        }
    }
    // One sort of the copies in the source's order places them as adding
    // them one by one would.
    SortAndRelink();
    m_CachedIndex = 0;
}

void CBezierAnimator::ClearKeys()
{
    m_Keys.clear();
    // m_CachedIndex may now lie past the end; GetValueAt brings it back into range before using
    // it.
    m_KeysEdited = false;
}

void CBezierAnimator::SortKeys()
{
    SortAndRelink();
}

void CBezierAnimator::ShiftTimes(int32_t delta)
{
    // Saturation cannot be undone: keys at 2147483640 and 2147483645 shifted by 20 both land on
    // 2147483647, and a shift by -20 then puts both at 2147483627.
    for (AutoPtr<CBezierKey>& key : m_Keys)
        key.Get()->m_Time = ShiftedTime(key.Get()->m_Time, delta);
    SortAndRelink();
}

CBezierKeyIterator CBezierAnimator::Begin()
{
    SortIfNeeded();
    return IteratorAt(0);
}

CBezierKeyIterator CBezierAnimator::End()
{
    SortIfNeeded();
    return IteratorAt(m_Keys.size());
}

CBezierKeyIterator CBezierAnimator::FindKey(const CBezierKey& key)
{
    SortIfNeeded();
    const int32_t time = key.GetTime();
    if (m_KeysEdited) {
        // The list may be out of order: the first match in list order.
        for (size_t i = 0; i < m_Keys.size(); ++i)
            if (m_Keys[i].Get()->GetTime() == time)
                return IteratorAt(i);
        return End();
    }
    // Finds the first key not earlier than the time, which may be a later one: among 0, 100, 200 a
    // search for 150 stops at 200, hence the check for equality.
    const auto found = std::lower_bound(m_Keys.begin(), m_Keys.end(), time,
                                        [](const AutoPtr<CBezierKey>& k, int32_t t) { return k.Get()->GetTime() < t; });
    if (found == m_Keys.end() || found->Get()->GetTime() != time)
        return End();
    return IteratorAt(static_cast<size_t>(found - m_Keys.begin()));
}

CBezierKeyIterator CBezierAnimator::FindKeyAt(float time)
{
    CBezierKey probe;
    probe.m_Time = FloatToInt(time);
    return FindKey(probe);
}

bool CBezierAnimator::GetValueAt(int32_t time, float& value)
{
    SortIfNeeded();
    if (m_Keys.empty())
        return false;
    const int32_t last = GetKeyCount() - 1;
    // The index starts at -1 and can outlast keys that were cleared, so it is clamped before it is
    // used on the list.
    if (m_CachedIndex > last)
        m_CachedIndex = last;
    else if (m_CachedIndex < 0)
        m_CachedIndex = 0;
    // Each step moves one way only (a key is left forward only when the time
    // lies past its next key), so the walk ends within the list.
    for (;;) {
        const CBezierKey& key = *m_Keys[static_cast<size_t>(m_CachedIndex)].Get();
        // Both ends of a segment count as inside. With keys at 0, 100, 100, 200 and time 100, a
        // walk starting at index 0 ends on the first key at 100, one coming back from index 3 on
        // the second.
        if (key.Contains(time)) {
            value = key.Evaluate(time);
            return true;
        }
        if (key.GetTime() < time) {
            if (m_CachedIndex == last) {
                value = key.GetValue();
                return true;
            }
            ++m_CachedIndex;
        } else {
            if (m_CachedIndex == 0) {
                value = key.GetValue();
                return true;
            }
            --m_CachedIndex;
        }
    }
}

void CBezierAnimator::SetFromCurrentValue(float value)
{
    bool changed = false;
    for (AutoPtr<CBezierKey>& key : m_Keys) {
        if (key.Get()->m_FromCurrent) {
            key.Get()->m_Value = value;
            changed = true;
        }
    }
    if (!changed)
        return;
    // A second pass, since control values depend on the neighbours' values and all of those must
    // be in place first.
    for (AutoPtr<CBezierKey>& key : m_Keys) {
        key.Get()->UpdateInControl();
        key.Get()->UpdateOutControl();
    }
}

void CBezierAnimator::SortIfNeeded()
{
    if (m_NeedsSort)
        SortAndRelink();
}

void CBezierAnimator::SortAndRelink()
{
    std::stable_sort(m_Keys.begin(), m_Keys.end(), EarlierKey);
    // Needed even when the order did not change: it also brings up to date the control values next
    // to an edited key.
    RelinkKeys();
    m_NeedsSort = false;
    m_KeysEdited = false;
}

void CBezierAnimator::RelinkKeys()
{
    if (m_Keys.empty())
        return;
    CBezierKey* previous = m_Keys.front().Get();
    previous->SetPrevious(nullptr);
    // A lone key must not keep a link to a key outside the list.
    previous->SetNext(nullptr);
    for (size_t i = 1; i < m_Keys.size(); ++i) {
        CBezierKey* key = m_Keys[i].Get();
        previous->SetNext(key);
        key->SetPrevious(previous);
        // Cuts a link left from an earlier order; the next pass sets it again, so it stays null
        // only on the last key.
        key->SetNext(nullptr);
        previous = key;
    }
}

void CBezierAnimator::LinkAt(size_t index)
{
    CBezierKey* key = m_Keys[index].Get();
    CBezierKey* previous = index > 0 ? m_Keys[index - 1].Get() : nullptr;
    CBezierKey* next = index + 1 < m_Keys.size() ? m_Keys[index + 1].Get() : nullptr;
    key->m_Previous = previous;
    key->m_Next = next;
    // Only the sides facing the new key change: the out control before it and the in control after
    // it.
    if (previous)
        previous->SetNext(key);
    if (next)
        next->SetPrevious(key);
    key->UpdateInControl();
    key->UpdateOutControl();
}

CBezierKeyIterator CBezierAnimator::IteratorAt(size_t index)
{
    return CBezierKeyIterator(m_Keys.data() + index, this);
}
