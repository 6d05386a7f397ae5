/*
 * Stores what a behaviour publishes and the texts that go with it, and reports their size to the
 * memory tracker. Functions and events are kept as separately allocated descriptors in two lists,
 * handled by the same templates for search by key, removal by key and access by index. Pointers
 * given out stay valid while the lists grow, until that entry is removed or its list is cleared.
 */
#include "components/behavior/BehaviorBuffer.h"

#include <algorithm>

#include "components/asset/ComponentErrors.h"
#include "foundation/objects/TrackedCallbacks.h"
#include "foundation/objects/TrackedObject.h"

namespace {

// The size a descriptor counts for in memory reports, whatever its texts hold.
constexpr int32_t kDescriptorReportBytes = 120;

// A linear search that stops at the first match. Adding does not check for duplicates, so with two
// entries of one key the second is found only after the first is removed.
template <class List>
auto FindByKey(const List& list, const CString& key)
{
    return std::find_if(list.begin(), list.end(), [&key](const auto& entry) { return entry->GetKey() == key; });
}

template <class List>
bool RemoveByKey(List& list, const CString& key)
{
    auto found = FindByKey(list, key);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

template <class List>
auto* EntryAt(const List& list, int32_t index)
{
    using Entry = typename List::value_type::element_type;
    // With three entries, 2 gives the last one, while 3 and -1 give null.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return static_cast<Entry*>(nullptr);
    return list[static_cast<size_t>(index)].get();
}

}  // namespace

CBehaviorBuffer::CBehaviorBuffer()
    : CSharedBuffer(kBufferKindBehavior, "BehaviorBuffer", static_cast<int32_t>(sizeof(CBehaviorBuffer)))
{
    m_TrackedObject.SetInfoProvider(new CMemberCallback<CBehaviorBuffer>(this, &CBehaviorBuffer::ReportMembers));
}

CBehaviorBuffer::~CBehaviorBuffer()
{
    // Runs while the lists and texts still exist; in the base destructor they would already be
    // gone.
    AnnounceRelease();
}

CBehaviorDescriptor* CBehaviorBuffer::AddFunction(const CBehaviorDescriptor& function)
{
    m_Functions.push_back(std::make_unique<CBehaviorDescriptor>(function));
    return m_Functions.back().get();
}

CBehaviorEventDescriptor* CBehaviorBuffer::AddEvent(const CBehaviorEventDescriptor& event)
{
    m_Events.push_back(std::make_unique<CBehaviorEventDescriptor>(event));
    return m_Events.back().get();
}

bool CBehaviorBuffer::RemoveFunction(const CString& formalName)
{
    return RemoveByKey(m_Functions, formalName);
}

bool CBehaviorBuffer::RemoveEvent(const CString& name)
{
    return RemoveByKey(m_Events, name);
}

CBehaviorDescriptor* CBehaviorBuffer::FindFunction(const CString& formalName) const
{
    auto found = FindByKey(m_Functions, formalName);
    return found == m_Functions.end() ? nullptr : found->get();
}

CBehaviorEventDescriptor* CBehaviorBuffer::FindEvent(const CString& name) const
{
    auto found = FindByKey(m_Events, name);
    return found == m_Events.end() ? nullptr : found->get();
}

CBehaviorDescriptor* CBehaviorBuffer::GetFunction(int32_t index) const
{
    return EntryAt(m_Functions, index);
}

CBehaviorEventDescriptor* CBehaviorBuffer::GetEvent(int32_t index) const
{
    return EntryAt(m_Events, index);
}

int32_t CBehaviorBuffer::GetVersion(int32_t* out) const
{
    ZV_CHECK(out, kErrorBehaviorBuffer, "behaviour version read without a place to put it");
    *out = m_Version;
    return 0;
}

void CBehaviorBuffer::ReportMembers(CTrackedObject& record)
{
    // The sizes are estimates, not real heap use: three functions count 3 * 120 = 360 bytes, and a
    // script text of length 10 counts 40.
    record.AddMemberSize("m_Functions", static_cast<int32_t>(m_Functions.size()) * kDescriptorReportBytes);
    record.AddMemberSize("m_Events", static_cast<int32_t>(m_Events.size()) * kDescriptorReportBytes);
    record.AddMemberSize("m_ScriptText", m_ScriptText.GetLength() * 4);
    record.AddMemberSize("m_BehaviorName", m_BehaviorName.GetLength() * 4);
}
