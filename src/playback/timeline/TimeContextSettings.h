// The settings of one slide clock: a settings set over the time-context table
// (absent settings read their defaults) with typed accessors.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "properties/containers/SettingsPropertySet.h"

constexpr int32_t kTimeSettingMaxTime = 162;
constexpr int32_t kTimeSettingMinTime = 163;
constexpr int32_t kTimeSettingRate = 164;
constexpr int32_t kTimeSettingContextType = 165;
constexpr int32_t kTimeSettingInitialState = 166;
constexpr int32_t kTimeSettingName = 167;
constexpr int32_t kTimeSettingEnabled = 168;

// What happens at the end of a slide's time line.
enum : int32_t {
    kContextTypeStop = 0,
    kContextTypeLoop = 1,
    kContextTypePingPongLoop = 2,
    kContextTypePingPongOnce = 3,
    kContextTypeAutoAdvance = 4,
};

class TimeContextSettings : public CSettingsPropertySet {
public:
    TimeContextSettings();
    TimeContextSettings(const TimeContextSettings&) = default;
    TimeContextSettings& operator=(const TimeContextSettings&) = default;
    ~TimeContextSettings() override = default;

    int32_t GetMaxTime() const { return GetLong(kTimeSettingMaxTime); }
    void SetMaxTime(int32_t value) { SetLong(kTimeSettingMaxTime, value); }
    int32_t GetMinTime() const { return GetLong(kTimeSettingMinTime); }
    void SetMinTime(int32_t value) { SetLong(kTimeSettingMinTime, value); }
    float GetRate() const { return GetFloat(kTimeSettingRate); }
    void SetRate(float value) { SetFloat(kTimeSettingRate, value); }
    int32_t GetContextType() const { return GetLong(kTimeSettingContextType); }
    void SetContextType(int32_t value) { SetLong(kTimeSettingContextType, value); }
    // 0 plays, 1 pauses, others leave the time line alone.
    int32_t GetInitialState() const { return GetLong(kTimeSettingInitialState); }
    void SetInitialState(int32_t value) { SetLong(kTimeSettingInitialState, value); }
    const CString& GetName() const { return GetString(kTimeSettingName); }
    void SetName(const CString& value) { SetString(kTimeSettingName, value); }
    bool IsEnabled() const { return GetBool(kTimeSettingEnabled); }
    void SetEnabled(bool value) { SetBool(kTimeSettingEnabled, value); }
};
