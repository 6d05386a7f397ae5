#include "media/video/VideoAudioLevels.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/FloatToInt.h"
#include "media/video/VideoGraph.h"

namespace {

constexpr int32_t kSoundMax = 255;
constexpr int32_t kSideWeight = 127;  // a side's full weight in the mixing law

// The gain of an attenuation in hundredths of a decibel.
double GainOf(int32_t hundredths)
{
    return std::pow(10.0, hundredths / 2000.0);
}

}  // namespace

int32_t VideoVolumeToSoundVolume(int32_t volume)
{
    if (volume <= kVideoVolumeSilent)
        return 0;
    volume = std::min(volume, kVideoVolumeFull);
    return std::clamp(FloatToIntRounded(kSoundMax * GainOf(volume)), 0, kSoundMax);
}

int32_t VideoBalanceToSoundPan(int32_t balance)
{
    balance = std::clamp(balance, -kVideoBalanceLimit, kVideoBalanceLimit);
    const int32_t weaker = std::clamp(FloatToIntRounded(kSideWeight * GainOf(-std::abs(balance))), 0, kSideWeight);
    if (balance > 0)
        return weaker == kSideWeight ? kSideWeight : kSoundMax - weaker;
    return weaker;
}
