// The own clock of a virtual asset. Its settings (maximum and minimum time,
// rate and the rest of the time-context settings) are kept here and read by
// name or identifier, absent settings as their defaults.
//
// The clock has no slides yet: running, the driven assets, seeking, playing,
// the rate, labels and slide moves are answered as a clock without slides
// answers them (nothing happens, no slide is active). They are virtual so that
// a test clock can note what the asset asks of it.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "properties/attributes/Attribute.h"
#include "properties/containers/PropertyContainer.h"

class CVAsset;
class TimeContext;

class CVAssetTimeContext {
public:
    explicit CVAssetTimeContext(CVAsset* owner) : m_Owner(owner) {}
    // The other clock's settings, for a new owner.
    CVAssetTimeContext(CVAsset* owner, const CVAssetTimeContext& other);
    CVAssetTimeContext(const CVAssetTimeContext&) = delete;
    CVAssetTimeContext& operator=(const CVAssetTimeContext&) = delete;
    virtual ~CVAssetTimeContext() = default;

    CVAsset* GetOwner() const { return m_Owner; }
    CPropertyContainer& GetSettings() { return m_Settings; }
    // Setting names compare exactly.
    bool GetSettingIdByName(const CString& name, int32_t& id) const;
    // The stored value, else the setting's default; false for an identifier
    // that is no time-context setting.
    bool GetSetting(int32_t id, CAttribute& value) const;

    // Slides: at (-1 after the last) a copy of copyFrom's clock, or a blank one.
    virtual void InsertSlide(int32_t /*at*/, int32_t /*copyFrom*/) {}
    virtual int32_t GetSlideCount() const { return 0; }
    // -1 while no slide is active.
    virtual int32_t GetActiveIndex() const { return -1; }
    // The clock of one slide; null outside the list.
    virtual TimeContext* GetSlide(int32_t /*index*/) const { return nullptr; }
    // Thaws (on) or freezes the active slide's clock and the states it drives;
    // with recurse the clocks below follow.
    virtual void SetActive(bool /*on*/, bool /*recurse*/) {}
    virtual void GoToSlideByName(const CString& /*name*/) {}
    virtual void NextSlide(bool /*notify*/) {}
    virtual void PreviousSlide() {}
    virtual void BackSlide() {}

    // Running with the owner's activation; suspended with a detached subtree.
    virtual void Start() {}
    virtual void Stop() {}
    virtual void Suspend(bool /*recurse*/) {}

    // The assets this clock drives: one asset, or an asset with every asset
    // below it that no other clock drives.
    virtual void AddAsset(CVAsset* /*asset*/) {}
    virtual void AddAssetRecursive(CVAsset* /*asset*/) {}
    virtual void RemoveAssetRecursive(CVAsset* /*asset*/) {}

    // The active slide's clock.
    virtual void Seek(int32_t /*milliseconds*/) {}
    virtual void Play() {}
    virtual void Pause() {}
    virtual void SetRate(float /*rate*/) {}
    virtual float GetRate() const { return 0.0f; }
    // Whether the label exists (the clock then stands at it).
    virtual bool JumpToLabel(const CString& /*name*/) { return false; }

    // After a subtree copy: asset ids in the slides' actions, old to new.
    virtual void RemapIds(const std::map<CGUID, CGUID>& /*idMap*/) {}

private:
    CVAsset* m_Owner;
    CPropertyContainer m_Settings;
};
