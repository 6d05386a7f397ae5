/*
 * Keeps one clock per slide in m_Slides, runs at most one of them and forwards time controls to
 * it. Slide changes go through GoToSlide: the old clock is deactivated, the new one activated,
 * then the driven assets' nodes are told the new index. GoToSlide does nothing until Start has set
 * m_Running, so navigation has to follow Start. m_ActiveClock is a plain pointer into m_Slides and
 * m_ActiveIndex its position, so edits to the list must keep the two in step. A driven asset's
 * state for slide i is a child of clock i; the shared index is what pairs them.
 */
#include "playback/vasset/VAssetTimeContext.h"

#include <algorithm>

#include "foundation/errors/ZVException.h"
#include "playback/presentation/PresentationData.h"
#include "playback/timeline/ResortingTimeContext.h"
#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/containers/SettingsTables.h"

CVAssetTimeContext::CVAssetTimeContext(CVAsset* owner) : m_Owner(owner) {}

// Starts with no driven assets: only the clocks are taken over, and assets have to be added to the
// new object.
CVAssetTimeContext::CVAssetTimeContext(CVAsset* owner, const CVAssetTimeContext& other) : m_Owner(owner)
{
    for (int32_t i = 0; i < other.GetSlideCount(); ++i)
        m_Slides.push_back(CreateTimeContext(this, nullptr, other.GetSlide(i)));
}

CVAssetTimeContext::~CVAssetTimeContext()
{
    // Reset before the clocks are destroyed, so anything that asks for the active clock meanwhile
    // gets null and no dangling pointer.
    m_ActiveClock = nullptr;
    m_Slides.clear();
}

bool CVAssetTimeContext::GetSettingIdByName(const CString& name, int32_t& id) const
{
    return GetTimeContextSettingIdByName(name, id);
}

const TimeContext* CVAssetTimeContext::SettingsClock() const
{
    // Null when the list is empty, which GetSetting answers with the default.
    return m_ActiveClock ? m_ActiveClock : GetSlide(0);
}

bool CVAssetTimeContext::GetSetting(int32_t id, CAttribute& value) const
{
    // The defaults table is asked first because it decides whether the identifier is a setting at
    // all. An unknown one returns false with value untouched; a known one returns true even when
    // no clock holds it.
    const CAttribute* fallback = nullptr;
    if (!GetTimeContextSettingDefault(id, fallback))
        return false;
    const TimeContext* clock = SettingsClock();
    if (!clock || !GetPropertyAttribute(clock->GetSettings(), id, value)) {
        value = *fallback;
        value.Unshare();  // the table's default is everybody's
    }
    return true;
}

// The other must be a different object, since the own list is cleared before the other's is read.
void CVAssetTimeContext::ReplaceSlides(const CVAssetTimeContext& other)
{
    // Saved now because DeactivateActiveClock resets the index to -1.
    const int32_t wasActive = m_ActiveIndex;
    DeactivateActiveClock();
    m_Slides.clear();
    for (int32_t i = 0; i < other.GetSlideCount(); ++i) {
        m_Slides.push_back(CreateTimeContext(this, nullptr, other.GetSlide(i)));
        // Walks a copy, so a change to m_Driven during the calls cannot break the iteration.
        for (CVAsset* asset : std::vector<CVAsset*>(m_Driven.begin(), m_Driven.end())) {
            CVAssetSlideState* state = asset->GetTreeNode()->GetSlide(i);
            if (state && state->IsPresent())
                m_Slides.back()->AddChild(state);
        }
    }
    if (wasActive == -1)
        return;
    // With slide 2 active and only two new slides, index 2 is gone; NextSlide then searches from 0
    // because the active index is -1. Either way the previous index becomes -1 once a slide is
    // entered, so BackSlide has nowhere to go.
    if (wasActive < GetSlideCount())
        GoToSlide(wasActive, 0, false);
    else
        NextSlide(false);
}

// ---------------------------------------------------------------------------
// Slide list

TimeContext* CVAssetTimeContext::GetSlide(int32_t index) const
{
    // Other methods use the null result as their range check, so -1 and positions past the end
    // must both give null.
    if (index < 0 || index >= static_cast<int32_t>(m_Slides.size()))
        return nullptr;
    return m_Slides[static_cast<size_t>(index)].get();
}

int32_t CVAssetTimeContext::IndexOfSlide(const TimeContext* clock) const
{
    for (size_t i = 0; i < m_Slides.size(); ++i)
        if (m_Slides[i].get() == clock)
            return static_cast<int32_t>(i);
    return -1;
}

void CVAssetTimeContext::InsertSlide(int32_t at, int32_t copyFrom)
{
    const int32_t count = static_cast<int32_t>(m_Slides.size());
    // With three slides, -1 and 7 both become 3, the end of the list.
    if (at < 0 || at > count)
        at = count;
    // Looked up before the insertion, so copyFrom counts in the old numbering. An index outside
    // the list gives a blank clock.
    const TimeContext* source = GetSlide(copyFrom);
    std::unique_ptr<TimeContext> clock = source ? CloneTimeContext(*source) : CreateTimeContext(this, nullptr, nullptr);
    m_Slides.insert(m_Slides.begin() + at, std::move(clock));
    // Inserting at 1 while slide 1 is active makes the same clock number 2. With no active slide
    // the index is -1, below any position, and stays so.
    if (m_ActiveIndex >= at)
        ++m_ActiveIndex;
    // Covers a context started with no slide it could enter: the first Enabled slide begins as
    // soon as there is one.
    if (m_Running && m_ActiveIndex == -1)
        NextSlide(true);
}

// The active clock is deactivated before it leaves, so nothing runs that no
// list holds.
std::unique_ptr<TimeContext> CVAssetTimeContext::RemoveSlideAt(int32_t index)
{
    if (!GetSlide(index))
        return nullptr;
    // Must come before the erase, while the active index still matches the list.
    if (index == m_ActiveIndex)
        DeactivateActiveClock();
    // Ownership is taken out first, so the erase drops an empty pointer and the clock lives on
    // with the caller.
    std::unique_ptr<TimeContext> removed = std::move(m_Slides[static_cast<size_t>(index)]);
    m_Slides.erase(m_Slides.begin() + index);
    // Removing slide 1 while 3 is active leaves the same clock at 2. If the active one was
    // removed, the index is already -1.
    if (m_ActiveIndex > index)
        --m_ActiveIndex;
    return removed;
}

void CVAssetTimeContext::MoveSlide(int32_t from, int32_t to)
{
    if (!GetSlide(from) || !GetSlide(to) || from == to)
        return;
    // The position to counts in the finished list: moving 0 to 2 in A, B, C erases A, leaving B,
    // C, and inserts at 2 for B, C, A. Only the owning pointers move, so m_ActiveClock remains
    // valid.
    std::unique_ptr<TimeContext> moving = std::move(m_Slides[static_cast<size_t>(from)]);
    m_Slides.erase(m_Slides.begin() + from);
    m_Slides.insert(m_Slides.begin() + to, std::move(moving));
    // The index follows the clock that runs, not the one that moved.
    m_ActiveIndex = m_ActiveClock ? IndexOfSlide(m_ActiveClock) : -1;
}

int32_t CVAssetTimeContext::FindSlideByName(const CString& name) const
{
    // With duplicate names the lowest index wins, and the later slides cannot be reached by name.
    for (size_t i = 0; i < m_Slides.size(); ++i)
        if (m_Slides[i]->GetName() == name)
            return static_cast<int32_t>(i);
    return -1;
}

CString CVAssetTimeContext::GetActiveSlideName() const
{
    return m_ActiveClock ? m_ActiveClock->GetName() : CString();
}

bool CVAssetTimeContext::CheckConsistency() const
{
    if (m_Slides.empty())
        return true;
    // A context that has slides but is stopped fails here, as it has no active clock.
    if (!m_ActiveClock || GetSlide(m_ActiveIndex) != m_ActiveClock || !m_ActiveClock->IsActive())
        return false;
    // Counts over the whole list to catch a second clock left active beside the right one.
    return std::count_if(m_Slides.begin(), m_Slides.end(), [](const auto& clock) { return clock->IsActive(); }) == 1;
}

// ---------------------------------------------------------------------------
// Navigation

void CVAssetTimeContext::DeactivateActiveClock()
{
    // While Deactivate runs, the fields still name the outgoing slide; they are reset after it. A
    // repeated call finds null and does nothing to a clock.
    if (m_ActiveClock)
        m_ActiveClock->Deactivate();
    m_ActiveClock = nullptr;
    m_ActiveIndex = -1;
}

void CVAssetTimeContext::GoToSlide(int32_t index, int32_t offset, bool notify)
{
    // These returns precede the range check, so a bad index raises only while running.
    if (!m_Running || index == m_ActiveIndex)
        return;
    // Checked before anything changes, so a bad index leaves the slide running.
    ZV_CHECK(GetSlide(index) != nullptr, kErrorGeneric, "invalid vector<T> subscript");
    // Read before the deactivation resets it. Coming from no slide it records -1.
    m_PreviousIndex = m_ActiveIndex;
    DeactivateActiveClock();
    if (notify && m_Owner)
        if (CPresentationData* presentation = m_Owner->GetPresentation())
            presentation->ClearHoverHistory();
    // Index and clock are set before Activate, so code reached from the activation already sees
    // the new slide as current.
    m_ActiveIndex = index;
    m_ActiveClock = GetSlide(index);
    m_ActiveClock->Activate(offset);
    // The nodes switch after the clock is active. The loop uses a copy of the list, so assets may
    // join or leave during the switch.
    for (CVAsset* asset : std::vector<CVAsset*>(m_Driven.begin(), m_Driven.end()))
        asset->GetTreeNode()->SetCurrentSlide(index);
}

void CVAssetTimeContext::GoToSlideByName(const CString& name)
{
    // An unknown name is ignored, where GoToSlide would raise for a bad index.
    const int32_t index = FindSlideByName(name);
    if (index != -1)
        GoToSlide(index, 0, true);
}

void CVAssetTimeContext::NextSlide(bool notify)
{
    // No wrap-around: with slide 1 active and 2 disabled it enters 3, and after the last Enabled
    // slide it stays put. With none active the search begins at 0.
    for (int32_t i = std::max(m_ActiveIndex + 1, 0); i < GetSlideCount(); ++i) {
        if (GetSlide(i)->IsEnabled()) {
            GoToSlide(i, 0, notify);
            return;
        }
    }
}

void CVAssetTimeContext::PreviousSlide()
{
    if (m_ActiveIndex == -1)
        return;
    for (int32_t i = std::min(m_ActiveIndex - 1, GetSlideCount() - 1); i >= 0; --i) {
        if (GetSlide(i)->IsEnabled()) {
            GoToSlide(i, 0, true);
            return;
        }
    }
}

void CVAssetTimeContext::BackSlide()
{
    // The target's Enabled flag is not consulted, unlike in NextSlide and PreviousSlide. GoToSlide
    // records the slide being left, so going from 3 to 5 and then back twice ends on 5 again.
    if (m_PreviousIndex >= 1 && m_PreviousIndex < GetSlideCount())
        GoToSlide(m_PreviousIndex, 0, true);
}

// ---------------------------------------------------------------------------
// Running

void CVAssetTimeContext::Start()
{
    // Set first, because GoToSlide ignores every call while the flag is off.
    m_Running = true;
    if (m_Suspended) {
        // Makes NextSlide search from slide 0 and not from behind the last active one.
        m_ActiveIndex = -1;
        NextSlide(false);
        if (m_ActiveClock)
            m_ActiveClock->SetChildrenActive(true, true);
        m_Suspended = false;
    } else if (!m_Slides.empty()) {
        // Stop leaves the active index at -1, so a start after it begins at the first Enabled
        // slide.
        NextSlide(true);
    }
}

void CVAssetTimeContext::Stop()
{
    // The suspended flag is left alone, so a later Start still takes the thawing branch.
    DeactivateActiveClock();
    m_Running = false;
}

void CVAssetTimeContext::SetActive(bool on, bool recurse)
{
    // m_Suspended lets each branch act on a change only; repeating the same request does nothing.
    if (on && m_Suspended) {
        if (m_Running) {
            // Thawing a running context goes to the first Enabled slide at offset 0, not back to
            // the frozen one. m_ActiveClock is kept so that GoToSlide can still deactivate the old
            // clock.
            m_ActiveIndex = -1;
            NextSlide(false);
        }
        if (m_ActiveClock)
            m_ActiveClock->SetChildrenActive(true, recurse);
        m_Suspended = false;
    } else if (!on && !m_Suspended) {
        if (m_ActiveClock)
            m_ActiveClock->SetChildrenActive(false, recurse);
        m_Suspended = true;
    }
}

void CVAssetTimeContext::Suspend(bool recurse)
{
    // The freeze needs the active clock, so it precedes the deactivation, which happens even when
    // already suspended. m_Running stays as it was, which lets SetActive start a slide again.
    if (!m_Suspended) {
        if (m_ActiveClock)
            m_ActiveClock->SetChildrenActive(false, recurse);
        m_Suspended = true;
    }
    DeactivateActiveClock();
}

// ---------------------------------------------------------------------------
// Driven assets

void CVAssetTimeContext::AddAsset(CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorGeneric, "no asset to drive");
    CVAssetNode* node = asset->GetTreeNode();
    node->SetTimeParent(m_Owner);
    // Adding an asset again keeps its place but still refreshes its slide and its clock
    // memberships below.
    if (!m_DrivenPlaces.Contains(asset)) {
        // Right after its parent; without a driven parent, before its first
        // driven child (the only search, for the tops of driven subtrees).
        CVAsset* parent = node->GetParent();
        // With the list P, A, adding P's child B gives P, B, A: siblings may be reversed, but the
        // parent still precedes them.
        const auto* parentPlace = parent ? m_DrivenPlaces.Find(parent) : nullptr;
        const auto place = parentPlace ? std::next(*parentPlace)
                                       : std::find_if(m_Driven.begin(), m_Driven.end(), [asset](CVAsset* driven) {
                                             return driven->GetTreeNode()->GetParent() == asset;
                                         });
        // The map can hold list iterators because inserting or erasing other elements of a linked
        // list leaves them valid.
        m_DrivenPlaces.Insert(asset, m_Driven.insert(place, asset));
        m_DrivenChanged = true;
    }
    node->SetCurrentSlide(GetActiveIndex());
    // Clock and state counts may differ: three clocks and five states pair up as 0 to 2.
    const int32_t shared = std::min(GetSlideCount(), node->GetSlideCount());
    for (int32_t i = 0; i < shared; ++i) {
        CVAssetSlideState* state = node->GetSlide(i);
        if (state && state->IsPresent())
            GetSlide(i)->AddChild(state);
    }
}

// Work lists keep the order a recursion would take, at any depth.
void CVAssetTimeContext::AddAssetRecursive(CVAsset* asset)
{
    std::vector<CVAsset*> work{asset};
    while (!work.empty()) {
        CVAsset* next = work.back();
        work.pop_back();
        AddAsset(next);
        CVAssetNode* node = next->GetTreeNode();
        // Pushed last to first, so the first child is popped next. A child that already has a time
        // parent is skipped together with its subtree.
        for (int32_t i = node->GetChildCount() - 1; i >= 0; --i)
            if (!node->GetChildNode(i)->GetTimeParent())
                work.push_back(node->GetChild(i));
    }
}

void CVAssetTimeContext::RemoveAsset(CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorGeneric, "no asset to release");
    CVAssetNode* node = asset->GetTreeNode();
    node->SetTimeParent(nullptr);
    if (const auto* place = m_DrivenPlaces.Find(asset)) {
        // The list entry goes first: place points into the map, so it must be read before the map
        // entry is erased.
        m_Driven.erase(*place);
        m_DrivenPlaces.Erase(asset);
        m_DrivenChanged = true;
    }
    const int32_t shared = std::min(GetSlideCount(), node->GetSlideCount());
    // No presence test here, since a state may have lost its presence after it joined the clock.
    for (int32_t i = 0; i < shared; ++i)
        if (CVAssetSlideState* state = node->GetSlide(i))
            GetSlide(i)->RemoveChild(state);
}

void CVAssetTimeContext::RemoveAssetRecursive(CVAsset* asset)
{
    std::vector<CVAsset*> work{asset};
    while (!work.empty()) {
        CVAsset* next = work.back();
        work.pop_back();
        RemoveAsset(next);
        CVAssetNode* node = next->GetTreeNode();
        // Children with another time parent keep it, and their subtrees are not visited.
        for (int32_t i = node->GetChildCount() - 1; i >= 0; --i)
            if (node->GetChildNode(i)->GetTimeParent() == m_Owner)
                work.push_back(node->GetChild(i));
    }
}

const std::vector<CVAsset*>& CVAssetTimeContext::GetDrivenAssets() const
{
    // The returned vector changes only in this call, so a caller walking it while assets come and
    // go sees the old contents until it asks again.
    if (m_DrivenChanged) {
        m_DrivenAssets.assign(m_Driven.begin(), m_Driven.end());
        m_DrivenChanged = false;
    }
    return m_DrivenAssets;
}

void CVAssetTimeContext::AddStateToSlide(CVAsset* asset, int32_t index)
{
    TimeContext* clock = GetSlide(index);
    // A null asset, a bad index and a missing state all end as a null state and do nothing. Unlike
    // AddAsset, presence is not tested.
    CVAssetSlideState* state = asset && clock ? asset->GetTreeNode()->GetSlide(index) : nullptr;
    if (state)
        clock->AddChild(state);
}

void CVAssetTimeContext::RemoveStateFromSlide(CVAsset* asset, int32_t index)
{
    TimeContext* clock = GetSlide(index);
    CVAssetSlideState* state = asset && clock ? asset->GetTreeNode()->GetSlide(index) : nullptr;
    if (state)
        clock->RemoveChild(state);
}

void CVAssetTimeContext::RemapIds(const std::map<CGUID, CGUID>& idMap)
{
    for (auto& clock : m_Slides)
        clock->RemapIds(idMap);
}

// ---------------------------------------------------------------------------
// The active slide's clock

void CVAssetTimeContext::Seek(int32_t milliseconds)
{
    // Without an active slide the request is dropped and not kept for the next one; the setters
    // below do the same.
    if (m_ActiveClock)
        m_ActiveClock->SeekTo(milliseconds);
}

int32_t CVAssetTimeContext::GetTime() const
{
    return m_ActiveClock ? m_ActiveClock->GetTimeLine().GetTime() : 0;
}

bool CVAssetTimeContext::IsPaused() const
{
    return m_ActiveClock ? m_ActiveClock->GetTimeLine().IsPaused() : true;
}

void CVAssetTimeContext::Play()
{
    if (m_ActiveClock)
        m_ActiveClock->Play();
}

void CVAssetTimeContext::Pause()
{
    if (m_ActiveClock)
        m_ActiveClock->Pause();
}

void CVAssetTimeContext::SetRate(float rate)
{
    if (m_ActiveClock)
        m_ActiveClock->SetRate(rate);
}

float CVAssetTimeContext::GetRate() const
{
    return m_ActiveClock ? m_ActiveClock->GetSettings().GetRate() : 0.0f;
}

void CVAssetTimeContext::SetMaxTime(int32_t milliseconds)
{
    if (m_ActiveClock)
        m_ActiveClock->SetMaxTime(milliseconds);
}

int32_t CVAssetTimeContext::GetMaxTime() const
{
    return m_ActiveClock ? m_ActiveClock->GetSettings().GetMaxTime() : 0;
}

void CVAssetTimeContext::SetMinTime(int32_t milliseconds)
{
    if (m_ActiveClock)
        m_ActiveClock->SetMinTime(milliseconds);
}

int32_t CVAssetTimeContext::GetMinTime() const
{
    return m_ActiveClock ? m_ActiveClock->GetTimeLine().GetRange().min : 0;
}

void CVAssetTimeContext::SetRepeat(bool on)
{
    if (m_ActiveClock)
        m_ActiveClock->SetRepeat(on);
}

bool CVAssetTimeContext::GetRepeat() const
{
    return m_ActiveClock ? m_ActiveClock->GetRepeat() : false;
}

void CVAssetTimeContext::SetContextType(int32_t type)
{
    if (!m_ActiveClock)
        return;
    // ApplyContextType takes no argument, so the setting must be stored before it is called.
    m_ActiveClock->GetSettings().SetContextType(type);
    m_ActiveClock->ApplyContextType();
}

int32_t CVAssetTimeContext::GetContextType() const
{
    return m_ActiveClock ? m_ActiveClock->GetSettings().GetContextType() : 0;
}

bool CVAssetTimeContext::JumpToLabel(const CString& name)
{
    // Only the active slide's labels are searched; false can also mean that no slide is active.
    return m_ActiveClock ? m_ActiveClock->JumpToLabel(name) : false;
}
