// The slide half of the tree node: the owner's slide states and the
// switching between them.
#include <algorithm>

#include "foundation/errors/ZVException.h"
#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/events/EventDispatch.h"

namespace {

// Slide indexes may come from scripts; a list this long is no presentation's.
constexpr int32_t kMaxSlideStates = 1 << 20;

void CheckSlideIndex(int32_t index)
{
    // The upper bound is exclusive: 1 << 20 is 1048576, so index 1048575 passes and 1048576 fails,
    // as does -1. GrowSlideStates checks before it resizes, where a negative index cast to size_t
    // would ask for an enormous list.
    ZV_CHECK(index >= 0 && index < kMaxSlideStates, kErrorGeneric, "a slide index outside the slide list's reach");
}

void NotifySlideEntered(CVAsset* owner)
{
    if (CEventDispatch* dispatch = owner->GetEventDispatch())
        dispatch->NotifySlideEntered(owner);
}

}  // namespace

// Null means either an index outside the list or an empty entry. Callers rely on this to pass
// m_CurrentSlide unchecked, even when it is -1.
CVAssetSlideState* CVAssetNode::GetSlide(int32_t index) const
{
    if (index < 0 || index >= GetSlideCount())
        return nullptr;
    return m_SlideStates[static_cast<size_t>(index)].get();
}

CMementoPtr CVAssetNode::GetSlideMemento(int32_t index) const
{
    const CVAssetSlideState* state = GetSlide(index);
    return state ? state->GetMementoHandle() : CMementoPtr();
}

int32_t CVAssetNode::GetCurrentStart() const
{
    const CVAssetSlideState* state = GetCurrentSlideState();
    return state ? state->GetStart() : 0;
}

int32_t CVAssetNode::GetCurrentDuration() const
{
    const CVAssetSlideState* state = GetCurrentSlideState();
    return state ? state->GetDuration() : 0;
}

void CVAssetNode::SetCurrentStart(int32_t start)
{
    if (CVAssetSlideState* state = GetCurrentSlideState())
        state->SetStart(start);
}

void CVAssetNode::SetCurrentDuration(int32_t duration)
{
    if (CVAssetSlideState* state = GetCurrentSlideState())
        state->SetDuration(duration);
}

TimeContext* CVAssetNode::GetDrivingClock(int32_t index) const
{
    CVAssetTimeContext* holder = m_TimeParent ? m_TimeParent->GetTimeContext() : nullptr;
    return holder ? holder->GetSlide(index) : nullptr;
}

int32_t CVAssetNode::GetTimeParentActiveSlide() const
{
    CVAssetTimeContext* holder = m_TimeParent ? m_TimeParent->GetTimeContext() : nullptr;
    return holder ? holder->GetActiveIndex() : -1;
}

// A state finds its slide's clock by its stored index (CVAssetSlideState::GetSlideClock), so a
// position that changed without this would tie it to another slide's clock.
void CVAssetNode::RenumberSlideStates(size_t from)
{
    for (size_t i = from; i < m_SlideStates.size(); ++i) {
        if (m_SlideStates[i])
            m_SlideStates[i]->SetIndex(static_cast<int32_t>(i));
    }
}

void CVAssetNode::GrowSlideStates(int32_t index)
{
    CheckSlideIndex(index);
    // Never shrinks: index 4 in a list of two makes five entries, 2 to 4 null, while index 1
    // changes nothing.
    if (index >= GetSlideCount())
        m_SlideStates.resize(static_cast<size_t>(index) + 1);
}

// ---------------------------------------------------------------------------
// Making states

std::unique_ptr<CVAssetSlideState> CVAssetNode::NewSlideState()
{
    // The values are cloned so that the state has a memento apart from the owner's. The index is
    // the list's size, which is right for appending only; EnsureSlideState overwrites it when it
    // fills a gap.
    CMementoPtr current = m_Owner->GetInstanceMemento();
    return std::make_unique<CVAssetSlideState>(this, GetSlideCount(), current ? current->CloneMemento() : current);
}

void CVAssetNode::AppendSlideState(std::unique_ptr<CVAssetSlideState> state)
{
    CheckSlideIndex(GetSlideCount());
    CVAssetSlideState* added = state.get();
    m_SlideStates.push_back(std::move(state));
    if (!added)
        return;
    // With no current slide (-1) this matches the first state, index 0. In client mode setting it
    // inactive also applies its memento to the owner.
    if (added->GetIndex() == m_CurrentSlide + 1)
        added->SetActive(false);
    if (TimeContext* clock = GetDrivingClock(added->GetIndex()))
        clock->AddChild(added);
}

void CVAssetNode::AddSlideState()
{
    AppendSlideState(NewSlideState());
}

void CVAssetNode::AddSlideState(CMementoPtr currentCopy)
{
    AppendSlideState(std::make_unique<CVAssetSlideState>(this, GetSlideCount(), currentCopy));
}

bool CVAssetNode::EnsureSlideState(int32_t index)
{
    CheckSlideIndex(index);
    if (index == GetSlideCount()) {
        AddSlideState();
        return true;
    }
    GrowSlideStates(index);
    std::unique_ptr<CVAssetSlideState>& entry = m_SlideStates[static_cast<size_t>(index)];
    if (entry && entry->IsPresent())
        return true;
    if (entry) {
        entry->SetPresent();
    } else {
        entry = NewSlideState();
        // NewSlideState numbered it by the list's size: filling entry 2 of five gives 5, corrected
        // here to 2 before the state joins its clock.
        entry->SetIndex(index);
    }
    CVAssetSlideState* state = entry.get();
    state->SetActive(false);
    if (TimeContext* clock = GetDrivingClock(index))
        clock->AddChild(state);
    return true;
}

void CVAssetNode::InsertSlideState(int32_t at, int32_t copyFrom)
{
    const int32_t position = at < 0 ? GetSlideCount() : at;
    CheckSlideIndex(position);
    std::unique_ptr<CVAssetSlideState> copy;
    // Copied before the list changes, because copyFrom counts in the old numbering.
    if (const CVAssetSlideState* source = GetSlide(copyFrom))
        copy = std::make_unique<CVAssetSlideState>(this, position, *source);
    // Position 5 in a list of three first grows it to five, so the insertion lands at 5 and leaves
    // 3 and 4 null.
    if (position > GetSlideCount())
        m_SlideStates.resize(static_cast<size_t>(position));
    m_SlideStates.insert(m_SlideStates.begin() + position, std::move(copy));
    RenumberSlideStates(static_cast<size_t>(position));
    if (m_TimeParent)
        m_CurrentSlide = GetTimeParentActiveSlide();
}

void CVAssetNode::MoveSlideState(int32_t from, int32_t to)
{
    if (from < 0 || from >= GetSlideCount())
        return;
    CheckSlideIndex(to);
    std::unique_ptr<CVAssetSlideState> moved = std::move(m_SlideStates[static_cast<size_t>(from)]);
    // The target counts in the list without the moved entry: moving 1 to 3 in A B C D leaves A C
    // D, then gives A C D B.
    m_SlideStates.erase(m_SlideStates.begin() + from);
    if (to > GetSlideCount())
        m_SlideStates.resize(static_cast<size_t>(to));
    m_SlideStates.insert(m_SlideStates.begin() + to, std::move(moved));
    RenumberSlideStates(0);
    if (m_TimeParent)
        m_CurrentSlide = GetTimeParentActiveSlide();
}

void CVAssetNode::ClearSlideState(int32_t index)
{
    CVAssetSlideState* state = GetSlide(index);
    if (!state)
        return;
    if (TimeContext* clock = GetDrivingClock(index))
        clock->RemoveChild(state);
    // Marked absent before it is stopped, since Start and Update will not activate an absent
    // state. Stop disables the owner only if this state was active.
    state->ClearPresent();
    state->Stop();
}

void CVAssetNode::RemoveSlideState(int32_t index)
{
    if (index < 0 || index >= GetSlideCount())
        return;
    // Cleared while it still has its place, because both the state and its clock are looked up by
    // the index.
    ClearSlideState(index);
    m_SlideStates.erase(m_SlideStates.begin() + index);
    RenumberSlideStates(static_cast<size_t>(index));
    if (m_CurrentSlide > index)
        --m_CurrentSlide;
}

void CVAssetNode::ResizeOwnSlideStates(int32_t count, int32_t copyFrom)
{
    while (GetSlideCount() > count) {
        // Out of the list first: its removal may reach back into the node.
        std::unique_ptr<CVAssetSlideState> last = std::move(m_SlideStates.back());
        m_SlideStates.pop_back();
        if (last) {
            if (TimeContext* clock = GetDrivingClock(last->GetIndex()))
                clock->RemoveChild(last.get());
        }
    }
    // Looked up after the trimming, so a copyFrom at or past count gives no template. The pointer
    // survives growth of the list, which moves the owning pointers and not the states.
    const CVAssetSlideState* pattern = GetSlide(copyFrom);
    for (int32_t i = 0; i < count; ++i) {
        if (pattern && i != copyFrom) {
            if (CVAssetSlideState* state = GetSlide(i)) {
                state->Assign(*pattern, true);
            } else {
                auto copy = std::make_unique<CVAssetSlideState>(this, i, *pattern);
                // Each pass leaves at least i + 1 entries, so i is either in the list or exactly
                // its end, and push_back puts the copy at i.
                if (i < GetSlideCount())
                    m_SlideStates[static_cast<size_t>(i)] = std::move(copy);
                else
                    m_SlideStates.push_back(std::move(copy));
            }
        }
        // Covers what the template did not: missing entries when there is none, the template
        // itself, and copies of a template that is not present. A state already present is left
        // alone.
        EnsureSlideState(i);
    }
    if (m_CurrentSlide >= count)
        m_CurrentSlide = -1;
}

void CVAssetNode::ResizeSlideStates(int32_t count, int32_t copyFrom)
{
    if (count < 1)
        return;
    CheckSlideIndex(count - 1);
    std::vector<CVAssetNode*> pending{this};
    while (!pending.empty()) {
        CVAssetNode* node = pending.back();
        pending.pop_back();
        node->ResizeOwnSlideStates(count, copyFrom);
        // Children driven by the node's own clock have slides of their own.
        CVAssetTimeContext* ownClock = node->m_Owner->GetTimeContext();
        // Pushed in reverse, so that the last-in, first-out list visits the first child first.
        for (auto child = node->m_Children.rbegin(); child != node->m_Children.rend(); ++child) {
            if (!ownClock || (*child)->GetTimeParentContext() != ownClock)
                pending.push_back((*child)->GetTreeNode());
        }
    }
}

void CVAssetNode::RefreshSlideStates(CVAsset* timeParent, int32_t index)
{
    std::vector<CVAssetNode*> pending{this};
    while (!pending.empty()) {
        CVAssetNode* node = pending.back();
        pending.pop_back();
        // Tested node by node: a node that does not match gets no state, yet its children are
        // still visited.
        if (index >= 0 && (timeParent == node->m_TimeParent || timeParent == node->m_Owner))
            node->EnsureSlideState(index);
        for (auto child = node->m_Children.rbegin(); child != node->m_Children.rend(); ++child)
            pending.push_back((*child)->GetTreeNode());
    }
}

void CVAssetNode::CopySlideStatesFrom(CVAsset* other)
{
    // An asset never placed in the tree has no states to copy.
    const CVAssetNode* found = other ? other->FindTreeNode() : nullptr;
    if (!found || found == this)
        return;
    const CVAssetNode& source = *found;
    // States past the end of the other's list are left as they are.
    for (int32_t i = 0; i < source.GetSlideCount(); ++i) {
        const CVAssetSlideState* theirs = source.GetSlide(i);
        if (theirs) {
            // A missing state is made through EnsureSlideState, which also joins it to its slide's
            // clock; Assign alone only fills in values and actions.
            if (!GetSlide(i))
                EnsureSlideState(i);
            GetSlide(i)->Assign(*theirs, false);
        } else if (GetSlide(i)) {
            ClearSlideState(i);
        } else if (i >= GetSlideCount()) {
            GrowSlideStates(i);
        }
    }
}

void CVAssetNode::CopyCurrentRangeFrom(CVAssetNode* parentNode)
{
    if (m_KeepRange || !parentNode)
        return;
    const CVAssetSlideState* parentState = parentNode->GetCurrentSlideState();
    if (!parentState)
        return;
    // The parent's index is used, not this node's, which may not name the same slide.
    if (CVAssetSlideState* state = GetSlide(parentNode->m_CurrentSlide)) {
        state->SetStart(parentState->GetStart());
        state->SetDuration(parentState->GetDuration());
    }
}

void CVAssetNode::ResetSlideRanges()
{
    for (const auto& state : m_SlideStates) {
        if (state)
            state->ResetRange();
    }
}

bool CVAssetNode::AllSlideStatesPresent() const
{
    if (m_SlideStates.empty())
        return false;
    return std::all_of(m_SlideStates.begin(), m_SlideStates.end(),
                       [](const auto& state) { return state && state->IsPresent(); });
}

CMementoPtr CVAssetNode::GetDefaultMemento() const
{
    for (const auto& state : m_SlideStates) {
        // The first entry that is not null decides alone: if it has no memento, later states are
        // not asked and the fallback below applies.
        if (state) {
            if (state->GetMementoHandle())
                return state->GetMementoHandle();
            break;
        }
    }
    return m_Owner->IsScriptingOff() ? CMementoPtr() : m_Owner->GetInstanceMemento();
}

void CVAssetNode::RemapIds(const std::map<CGUID, CGUID>& idMap)
{
    for (const auto& state : m_SlideStates) {
        if (state)
            state->RemapIds(idMap);
    }
}

// ---------------------------------------------------------------------------
// Switching

void CVAssetNode::EnterCurrentSlide(int32_t offset)
{
    if (m_TimeParent) {
        const int32_t index = GetTimeParentActiveSlide();
        // Current before it is entered, so that its values are merged against it.
        m_CurrentSlide = index;
        CVAssetSlideState* state = GetSlide(index);
        if (state && state->IsPresent()) {
            state->Enter(offset);
            NotifySlideEntered(m_Owner);
        }
        return;
    }
    if (CVAssetSlideState* first = GetSlide(0)) {
        // Without a time parent, state 0 serves. SetActive(false) applies the values in client
        // mode and Enter applies them otherwise, so the pair applies them once in either mode.
        first->SetActive(false);
        first->Enter(offset);
        NotifySlideEntered(m_Owner);
    }
    if (CVAssetTimeContext* ownClock = m_Owner->GetTimeContext())
        m_CurrentSlide = ownClock->GetActiveIndex();
}

void CVAssetNode::SetCurrentSlide(int32_t index)
{
    if (index == m_CurrentSlide)
        return;
    // Taken while the old index is still current, and only when a slide was current to begin with.
    if (m_CurrentSlide != -1 && m_Owner->GetMemento())
        m_Owner->TakeSnapshot();
    CVAssetSlideState* old = GetSlide(m_CurrentSlide);
    m_CurrentSlide = index;
    CVAssetSlideState* next = GetSlide(index);
    if (next && next->IsPresent()) {
        if (old && old->IsPresent())
            old->Leave();
        // An inactive owner gets its new state inactive: no actions are connected until the owner
        // activates and enters the slide.
        next->SetActive(m_Owner->IsActive());
        if (CVAssetTimeContext* ownClock = m_Owner->GetTimeContext())
            ownClock->SetActive(true, true);
        NotifySlideEntered(m_Owner);
        return;
    }
    // m_CurrentSlide already names the new slide, so a deactivation caused here finds no present
    // state in LeaveSlide; the old state is therefore left below.
    Disable();
    if (old && old->IsPresent())
        old->Leave();
}

void CVAssetNode::LeaveSlide()
{
    CVAssetSlideState* state = GetCurrentSlideState();
    if (state && state->IsPresent())
        state->Exit();
    if (CEventDispatch* dispatch = m_Owner->GetEventDispatch())
        dispatch->NotifyAssetDeactivated(m_Owner);
}
