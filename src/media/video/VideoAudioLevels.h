// The video graph's audio levels (hundredths of a decibel) in the sound
// library's units (volume and pan 0..255, pan 127 the centre).
#pragma once

#include <cstdint>

// 0 is full (255), -10000 or less silent (0); the rest by its gain, rounded.
int32_t VideoVolumeToSoundVolume(int32_t volume);
// Balance attenuates the other side by its decibels: 0 is the centre (127),
// 10000 right only (255), -10000 left only (0).
int32_t VideoBalanceToSoundPan(int32_t balance);
