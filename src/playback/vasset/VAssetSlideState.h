// What one asset is on one slide of its time parent: whether it is there at
// all, during which stretch of the slide's time line it lives (start and
// duration in milliseconds; the longest duration stands for the whole slide),
// the property values it takes there (a memento) and the event actions that
// hold while the slide is in force.
//
// The slide's clock drives the state: Start enables the asset's node and Stop
// disables it, so the asset lives on the slide exactly during its range. The
// node enters, activates and leaves its states as slides change.
//
// In client mode (scripting off) the asset shares the state's memento
// instead of taking its values, so edits land in the state, and no action is
// registered.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/memory/SmallObjectPool.h"
#include "playback/actions/ActionHolder.h"
#include "properties/containers/Memento.h"

class CVAssetNode;
class TimeContext;

// The duration that stands for the whole slide.
constexpr int32_t kWholeSlideDuration = 0x7FFFFFFE;
// The duration the library gives a fresh instance's state at its current
// slide: the whole slide in practice, told apart from an authored one.
constexpr int32_t kFreshInstanceDuration = 0x7FFFFFEB;

class CVAssetSlideState : public CActionHolder, public CPooledAllocation<CVAssetSlideState> {
public:
    // Present, the whole slide, inactive; the memento inherits from the
    // node's default memento.
    CVAssetSlideState(CVAssetNode* node, int32_t index, const CMementoPtr& memento);
    // A copy of the other's values (its memento cloned) and of its actions.
    CVAssetSlideState(CVAssetNode* node, int32_t index, const CVAssetSlideState& other);
    // Leaves every slide clock that still holds it.
    ~CVAssetSlideState() override;

    CVAsset* GetOwnerAsset() const override;
    CVAssetNode* GetNode() const { return m_Node; }

    // ---- Driven by the slide's clock

    // Enables the node unless already started or not present; the node's answer.
    bool Start(int32_t offset);
    // Disables the node; false when the state was not started.
    bool Stop();
    // Started while contextTime lies in the range (both ends included) and the
    // state is present, at offset 0 after a jump, else at the time elapsed in
    // the range; stopped otherwise.
    void Update(int32_t contextTime, bool jump);
    // The owner follows the slide's clock.
    void Sync(int32_t contextTime, int32_t contextDelta, int32_t clockDelta, bool first);
    // Actions connected or disconnected.
    void SetBindingsActive(bool on);

    // ---- Values

    bool IsActive() const { return m_Active; }
    int32_t GetStart() const { return m_Start; }
    void SetStart(int32_t start) { m_Start = start; }
    int32_t GetDuration() const { return m_Duration; }
    void SetDuration(int32_t duration) { m_Duration = duration; }
    // Back to the whole slide.
    void ResetRange();
    int32_t GetIndex() const { return m_Index; }
    void SetIndex(int32_t index) { m_Index = index; }
    bool IsPresent() const { return m_Present; }
    void SetPresent() { m_Present = true; }
    void ClearPresent() { m_Present = false; }
    // Kept for the state cache.
    bool GetKeepWhenAbsent() const { return m_KeepWhenAbsent; }
    void SetKeepWhenAbsent(bool keep) { m_KeepWhenAbsent = keep; }
    bool IsPresentOrKept() const { return m_Present || !m_KeepWhenAbsent; }
    // Priority of the memento; 0 without one.
    int32_t GetPriority() const;
    const CMementoPtr& GetMementoHandle() const { return m_Memento; }
    // Takes the memento, which then inherits from the node's default memento.
    void SetMemento(const CMementoPtr& memento);
    void LinkDefaultMemento();
    // The other's values (its memento cloned); the other's actions are added
    // after this state's own, which go first with replaceActions.
    void Assign(const CVAssetSlideState& other, bool replaceActions);

    // The clock of this state's slide: present, with a time parent that has
    // a clock holding the slide; else null.
    TimeContext* GetSlideClock() const;

    // ---- Slide changes (from the node)

    // The values applied (unless in client mode) and the actions connected;
    // an owner that follows the slide clock is synchronised by it.
    void Enter(int32_t offset);
    // On: values, actions and the slide clock as Enter does, and started. Off:
    // not started (in client mode the memento shared). The owner hears of it.
    void SetActive(bool on);
    // Actions disconnected, out of the slide clock's frame list.
    void Exit();
    // Not started (the node untouched), actions disconnected, out of the
    // slide clock's frame list; the owner hears of it.
    void Leave();
    // Client mode: the owner shares the memento; else the owner takes its values.
    void ApplyMemento();

    // Kept by the clocks that list the state, so it can leave them when it goes.
    void NoteClock(TimeContext* clock);
    void ForgetClock(TimeContext* clock);
    bool HasClock(const TimeContext* clock) const;

private:
    // The slide clock, when the owner follows it.
    TimeContext* GetFollowedClock() const;

    CVAssetNode* m_Node;
    int32_t m_Start = 0;
    int32_t m_Duration = kWholeSlideDuration;
    int32_t m_Index;
    // The flags together: a state per asset per slide.
    bool m_Active = false;
    bool m_Present = true;
    bool m_KeepWhenAbsent = true;
    CMementoPtr m_Memento;
    // Usually one clock, kept in place; any more in a list of their own.
    using ClockList = std::vector<TimeContext*, CPoolAllocator<TimeContext*>>;
    TimeContext* m_Clock = nullptr;
    std::unique_ptr<ClockList> m_MoreClocks;
};
