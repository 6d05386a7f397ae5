/*
 * Keeps a clock's two lists of slide states, driven and following, as plain pointers it does not
 * own. Adding skips null and duplicates, and removing an absent state changes nothing.
 */
#include "playback/TimeContext.h"

#include <algorithm>

#include "playback/VAsset.h"
#include "playback/VAssetTimeContext.h"

namespace {

void AddOnce(std::vector<CVAssetSlideState*>& list, CVAssetSlideState* state)
{
    if (state && std::find(list.begin(), list.end(), state) == list.end())
        list.push_back(state);
}

void Erase(std::vector<CVAssetSlideState*>& list, CVAssetSlideState* state)
{
    list.erase(std::remove(list.begin(), list.end(), state), list.end());
}

// A free function, because its result goes to the base class constructor, before m_Holder is set.
// A missing holder or owner gives a null registry.
CEventController* RegistryOf(CVAssetTimeContext* holder)
{
    CVAsset* owner = holder ? holder->GetOwner() : nullptr;
    return owner ? owner->GetEventRegistry() : nullptr;
}

}  // namespace

TimeContext::TimeContext(CVAssetTimeContext* holder) : CActionHolder(RegistryOf(holder)), m_Holder(holder) {}

CVAsset* TimeContext::GetOwnerAsset() const
{
    return m_Holder ? m_Holder->GetOwner() : nullptr;
}

void TimeContext::AddChild(CVAssetSlideState* state)
{
    AddOnce(m_Children, state);
}

void TimeContext::RemoveChild(CVAssetSlideState* state)
{
    // A state that is no longer driven must not go on following either, so it leaves both lists;
    // RemoveSyncChild leaves the driven list alone.
    Erase(m_Children, state);
    Erase(m_SyncChildren, state);
}

void TimeContext::AddSyncChild(CVAssetSlideState* state)
{
    AddOnce(m_SyncChildren, state);
}

void TimeContext::RemoveSyncChild(CVAssetSlideState* state)
{
    Erase(m_SyncChildren, state);
}

bool TimeContext::HasSyncChild(const CVAssetSlideState* state) const
{
    return std::find(m_SyncChildren.begin(), m_SyncChildren.end(), state) != m_SyncChildren.end();
}
