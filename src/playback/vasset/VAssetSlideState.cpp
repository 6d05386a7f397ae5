/*
 * Holds an asset's values, time range and actions for one slide, and turns clock time into
 * enabling and disabling the owner. Update compares the time with the range and calls Start or
 * Stop, which go through the node. Slide switches take another path: Enter and SetActive(true)
 * connect the actions and join the followed clock, Exit and Leave undo both, and ApplyMemento
 * hands the values to the owner. The state also remembers the clocks it was told of, so that its
 * destructor can make them forget it.
 */
#include "playback/vasset/VAssetSlideState.h"

#include <algorithm>
#include <utility>

#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/ids/PropertyTable.h"

namespace {

CEventController* RegistryOf(CVAssetNode* node)
{
    CVAsset* owner = node ? node->GetOwner() : nullptr;
    return owner ? owner->GetEventRegistry() : nullptr;
}

}  // namespace

CVAssetSlideState::CVAssetSlideState(CVAssetNode* node, int32_t index, const CMementoPtr& memento)
    : CActionHolder(RegistryOf(node)), m_Node(node), m_Index(index), m_Memento(memento)
{
    // The node's list does not hold this state yet, so the default comes from a state already
    // there or from the owner.
    LinkDefaultMemento();
}

CVAssetSlideState::CVAssetSlideState(CVAssetNode* node, int32_t index, const CVAssetSlideState& other)
    : CActionHolder(RegistryOf(node)),
      m_Node(node),
      m_Start(other.m_Start),
      m_Duration(other.m_Duration),
      m_Index(index),
      m_Present(other.m_Present),
      m_KeepWhenAbsent(other.m_KeepWhenAbsent),
      m_Memento(other.m_Memento ? other.m_Memento->CloneMemento() : CMementoPtr())
{
    AddActionCopies(other);
    LinkDefaultMemento();
}

CVAssetSlideState::~CVAssetSlideState()
{
    // Taken out first: a clock forgetting the state may call back here.
    TimeContext* const clock = std::exchange(m_Clock, nullptr);
    const std::unique_ptr<ClockList> more = std::move(m_MoreClocks);
    if (clock)
        clock->ForgetState(this);
    if (more)
        for (TimeContext* other : *more)
            other->ForgetState(this);
}

// The first clock sits in m_Clock and further ones in a list made on demand; a null or already
// noted clock is ignored.
void CVAssetSlideState::NoteClock(TimeContext* clock)
{
    if (!clock || HasClock(clock))
        return;
    if (!m_Clock) {
        m_Clock = clock;
        return;
    }
    if (!m_MoreClocks)
        m_MoreClocks = std::make_unique<ClockList>();
    m_MoreClocks->push_back(clock);
}

void CVAssetSlideState::ForgetClock(TimeContext* clock)
{
    if (m_MoreClocks)
        std::erase(*m_MoreClocks, clock);
    if (clock && m_Clock == clock) {
        m_Clock = nullptr;
        // Keeps m_Clock filled while any clock is left: with A first and B, C in the list,
        // forgetting A moves C up.
        if (m_MoreClocks && !m_MoreClocks->empty()) {
            m_Clock = m_MoreClocks->back();
            m_MoreClocks->pop_back();
        }
    }
}

bool CVAssetSlideState::HasClock(const TimeContext* clock) const
{
    return clock && (m_Clock == clock || (m_MoreClocks && std::find(m_MoreClocks->begin(), m_MoreClocks->end(),
                                                                    clock) != m_MoreClocks->end()));
}

CVAsset* CVAssetSlideState::GetOwnerAsset() const
{
    return m_Node ? m_Node->GetOwner() : nullptr;
}

// ---------------------------------------------------------------------------
// Driven by the slide's clock

bool CVAssetSlideState::Start(int32_t offset)
{
    if (m_Active || !m_Present)
        return false;
    m_Active = true;
    // The state counts as active whatever Enable answers, so false from here does not prove that
    // the start was refused.
    return m_Node->Enable(offset);
}

bool CVAssetSlideState::Stop()
{
    if (!m_Active)
        return false;
    m_Active = false;
    m_Node->Disable();
    return true;
}

void CVAssetSlideState::Update(int32_t contextTime, bool jump)
{
    // Starts come from files: the difference may need more than 32 bits.
    const int64_t elapsed = int64_t{contextTime} - m_Start;
    // Both ends count: start 100 and duration 50 keep the state active from 100 to 150 and stop it
    // at 151. A start noticed at 120 passes offset 20, or 0 on a jump.
    if (m_Present && elapsed >= 0 && elapsed <= m_Duration) {
        if (!m_Active)
            Start(jump ? 0 : static_cast<int32_t>(elapsed));  // at most the duration
        return;
    }
    if (m_Active)
        Stop();
}

void CVAssetSlideState::Sync(int32_t contextTime, int32_t contextDelta, int32_t clockDelta, bool first)
{
    if (CVAsset* owner = GetOwnerAsset())
        owner->Sync(contextTime, contextDelta, clockDelta, first);
}

void CVAssetSlideState::SetBindingsActive(bool on)
{
    on ? ConnectActions() : DisconnectActions();
}

// ---------------------------------------------------------------------------
// Values

void CVAssetSlideState::ResetRange()
{
    m_Start = 0;
    m_Duration = kWholeSlideDuration;
}

int32_t CVAssetSlideState::GetPriority() const
{
    return m_Memento ? m_Memento->GetLong(kPropertyAssetPriority) : 0;
}

void CVAssetSlideState::SetMemento(const CMementoPtr& memento)
{
    m_Memento = memento;
    LinkDefaultMemento();
}

void CVAssetSlideState::LinkDefaultMemento()
{
    if (!m_Memento || !m_Node)
        return;
    // The memento refuses a default that is itself or inherits from it.
    if (CMementoPtr defaults = m_Node->GetDefaultMemento())
        m_Memento->AddChild(defaults);
}

void CVAssetSlideState::Assign(const CVAssetSlideState& other, bool replaceActions)
{
    if (&other == this)
        return;
    SetMemento(other.m_Memento ? other.m_Memento->CloneMemento() : CMementoPtr());
    m_Start = other.m_Start;
    m_Duration = other.m_Duration;
    m_Present = other.m_Present;
    m_KeepWhenAbsent = other.m_KeepWhenAbsent;
    if (replaceActions) {
        // Without this step the copies added below join the actions already here.
        while (GetActionCount() > 0)
            RemoveAction(GetAction(GetActionCount() - 1));
    }
    AddActionCopies(other);
}

TimeContext* CVAssetSlideState::GetSlideClock() const
{
    if (!m_Present || !m_Node || !m_Node->GetTimeParent())
        return nullptr;
    CVAssetTimeContext* holder = m_Node->GetTimeParent()->GetTimeContext();
    return holder ? holder->GetSlide(m_Index) : nullptr;
}

TimeContext* CVAssetSlideState::GetFollowedClock() const
{
    CVAsset* owner = GetOwnerAsset();
    return owner && owner->FollowsSlideClock() ? GetSlideClock() : nullptr;
}

// ---------------------------------------------------------------------------
// Slide changes

void CVAssetSlideState::Enter(int32_t /*offset*/)
{
    // In client mode SetActive applies the values instead.
    if (!IsClientMode())
        ApplyMemento();
    ConnectActions();
    if (TimeContext* clock = GetFollowedClock())
        clock->AddSyncChild(this);
}

void CVAssetSlideState::SetActive(bool on)
{
    if (on) {
        ApplyMemento();
        ConnectActions();
        if (TimeContext* clock = GetFollowedClock())
            clock->AddSyncChild(this);
        // Set directly, without the node's Enable: Update will not start the state again, but
        // still stops it once the time is outside its range.
        m_Active = true;
    } else {
        m_Active = false;
        if (IsClientMode())
            ApplyMemento();
    }
    if (CVAsset* owner = GetOwnerAsset())
        owner->OnSlideStateApplied();
}

// Unlike Leave, this keeps m_Active as it is and tells the owner nothing.
void CVAssetSlideState::Exit()
{
    DisconnectActions();
    if (TimeContext* clock = GetFollowedClock())
        clock->RemoveSyncChild(this);
}

void CVAssetSlideState::Leave()
{
    // Cleared directly rather than through Stop, which would disable the owner while it may have a
    // state on the next slide.
    m_Active = false;
    DisconnectActions();
    if (TimeContext* clock = GetFollowedClock())
        clock->RemoveSyncChild(this);
    if (CVAsset* owner = GetOwnerAsset())
        owner->OnSlideLeft(m_Index);
}

void CVAssetSlideState::ApplyMemento()
{
    CVAsset* owner = GetOwnerAsset();
    if (!owner || !m_Memento)
        return;
    // Sharing hands the owner this state's own memento; merging leaves the owner with a separate
    // one that takes over the values.
    if (IsClientMode())
        owner->ShareMemento(m_Memento);
    else
        owner->MergeSlideMemento(*this);
}
