/*
 * Ties a clock's settings to the table that supplies their defaults.
 */
#include "playback/timeline/TimeContextSettings.h"

#include "properties/containers/SettingsTables.h"

TimeContextSettings::TimeContextSettings() : CSettingsPropertySet(GetTimeContextSettingsTable()) {}
