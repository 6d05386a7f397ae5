// The own clock of a virtual asset: one slide clock (TimeContext) per slide,
// of which at most one, the active slide, runs. Every asset it drives (those
// whose nearest clock-owning ancestor is the owner) keeps one slide state per
// slide; the slide's clock drives those states, and changing the active slide
// switches every driven asset to its state for the new slide.
//
// Settings live in the slide clocks; read by name or identifier they are the
// active slide's (the first slide's while none runs), absent ones their
// defaults.
//
// The operations are virtual so that a test clock can note what the asset
// asks of it. Control thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "foundation/memory/FlatHashMap.h"
#include "foundation/memory/PooledContainers.h"
#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "properties/attributes/Attribute.h"

class CVAsset;
class TimeContext;

class CVAssetTimeContext {
public:
    explicit CVAssetTimeContext(CVAsset* owner);
    // One new clock per slide of the other (settings, labels and actions
    // copied), for a new owner; no slide active, not running.
    CVAssetTimeContext(CVAsset* owner, const CVAssetTimeContext& other);
    CVAssetTimeContext(const CVAssetTimeContext&) = delete;
    CVAssetTimeContext& operator=(const CVAssetTimeContext&) = delete;
    // Deletes every slide clock; the driven assets' nodes are left as they are.
    virtual ~CVAssetTimeContext();

    CVAsset* GetOwner() const { return m_Owner; }
    // Setting names compare exactly.
    bool GetSettingIdByName(const CString& name, int32_t& id) const;
    // The clock's value, else the setting's default; false for an identifier
    // that is no time-context setting.
    bool GetSetting(int32_t id, CAttribute& value) const;

    // The other's slides in place of these, each new clock driving the
    // driven assets' present states for its index; the slide that was active
    // runs again when it still exists, else the next Enabled one.
    void ReplaceSlides(const CVAssetTimeContext& other);

    // ---- Slide list

    virtual int32_t GetSlideCount() const { return static_cast<int32_t>(m_Slides.size()); }
    // The clock of one slide; null outside the list.
    virtual TimeContext* GetSlide(int32_t index) const;
    int32_t IndexOfSlide(const TimeContext* clock) const;
    // At (-1 after the last) a copy of copyFrom's clock, or a blank one. The
    // active clock stays active (its index follows).
    virtual void InsertSlide(int32_t at, int32_t copyFrom);
    // The clock leaves the list and goes to the caller; the active one is
    // deactivated first (no slide is then active). Null outside the list.
    std::unique_ptr<TimeContext> RemoveSlideAt(int32_t index);
    // The active clock stays active wherever it moves to.
    void MoveSlide(int32_t from, int32_t to);
    // The first slide whose clock has the name (case counts), or -1.
    int32_t FindSlideByName(const CString& name) const;
    CString GetActiveSlideName() const;
    // -1 while no slide is active.
    virtual int32_t GetActiveIndex() const { return m_ActiveIndex; }
    TimeContext* GetActiveClock() const { return m_ActiveClock; }
    int32_t GetPreviousIndex() const { return m_PreviousIndex; }
    bool IsRunning() const { return m_Running; }
    bool IsSuspended() const { return m_Suspended; }
    // No slides, or exactly the clock at the active index active (and it the
    // active clock).
    bool CheckConsistency() const;

    // ---- Navigation (notify makes the presentation forget its mouse-over
    // history, so the next frame raises mouse-over again)

    // Nothing unless running or when the index is the active one; an index
    // outside the list raises.
    void GoToSlide(int32_t index, int32_t offset, bool notify);
    virtual void GoToSlideByName(const CString& name);
    // The first Enabled slide after the active one.
    virtual void NextSlide(bool notify);
    // The first Enabled slide before the active one; nothing without one.
    virtual void PreviousSlide();
    // The slide active before the last change, never slide 0.
    virtual void BackSlide();

    // ---- Running (with the owner's activation; suspended with a detached
    // subtree)

    virtual void Start();
    virtual void Stop();
    // Thaws (on) or freezes the active slide's driven states; with recurse
    // the clocks below follow.
    virtual void SetActive(bool on, bool recurse);
    virtual void Suspend(bool recurse);

    // ---- Driven assets

    // The asset's time parent becomes the owner; it switches to the active
    // slide and its present states join their slides' clocks.
    virtual void AddAsset(CVAsset* asset);
    // The asset and every asset below it that no clock drives yet.
    virtual void AddAssetRecursive(CVAsset* asset);
    virtual void RemoveAsset(CVAsset* asset);
    // The asset and every asset below it that this clock drives.
    virtual void RemoveAssetRecursive(CVAsset* asset);
    const std::vector<CVAsset*>& GetDrivenAssets() const;
    void AddStateToSlide(CVAsset* asset, int32_t index);
    void RemoveStateFromSlide(CVAsset* asset, int32_t index);

    // ---- The active slide's clock (defaults without one)

    virtual void Seek(int32_t milliseconds);
    int32_t GetTime() const;
    bool IsPaused() const;
    virtual void Play();
    virtual void Pause();
    virtual void SetRate(float rate);
    virtual float GetRate() const;
    void SetMaxTime(int32_t milliseconds);
    int32_t GetMaxTime() const;
    void SetMinTime(int32_t milliseconds);
    int32_t GetMinTime() const;
    void SetRepeat(bool on);
    bool GetRepeat() const;
    void SetContextType(int32_t type);
    int32_t GetContextType() const;
    // Whether the label exists (the clock then stands at it).
    virtual bool JumpToLabel(const CString& name);

    // After a subtree copy: asset ids in the slides' actions, old to new.
    virtual void RemapIds(const std::map<CGUID, CGUID>& idMap);

private:
    // Out of the time manager; no slide active.
    void DeactivateActiveClock();
    // The clock whose settings are read: the active one, else the first.
    const TimeContext* SettingsClock() const;

    CVAsset* m_Owner;
    std::vector<std::unique_ptr<TimeContext>> m_Slides;
    TimeContext* m_ActiveClock = nullptr;
    int32_t m_ActiveIndex = -1;
    int32_t m_PreviousIndex = -1;
    // In tree order, a parent before its children; not owned. A list with
    // each asset's place, so that adding and removing one never scans it.
    CPooledList<CVAsset*> m_Driven;
    CPointerHashMap<const CVAsset*, CPooledList<CVAsset*>::iterator> m_DrivenPlaces;
    // The list as a vector, made again when read after a change.
    mutable std::vector<CVAsset*> m_DrivenAssets;
    mutable bool m_DrivenChanged = false;
    bool m_Running = false;
    bool m_Suspended = false;
};
