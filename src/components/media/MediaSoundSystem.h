// How the sound and music components find their player's sound system and
// name their streams.
#pragma once

#include <cstdint>

class CAsset;
class CInputStream;
class CSoundSystem;

// The sound system of the player showing the component's presentation: the
// one in the player's instance record. Null without a presentation, record or
// sound system.
CSoundSystem* FindComponentSoundSystem(const CAsset& component);
// The length in milliseconds of what the source holds, measured on a short
// stream under the probe id. Stream ids are shared by every player, so one
// probe runs at a time: two players' measurements never meet on that id.
int32_t MeasureSourceLength(CSoundSystem& system, CInputStream* source);
// True when the process-wide client-mode flag keeps media components silent.
bool IsMediaClientMode();
