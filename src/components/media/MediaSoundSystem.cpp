/*
 * Links media components to the sound system of the player that shows them, and measures a source
 * by briefly opening it as a stream.
 */
#include "components/media/MediaSoundSystem.h"

#include <mutex>

#include "components/asset/Asset.h"
#include "media/sound/PlayerInstanceTable.h"
#include "media/sound/SoundSystem.h"
#include "properties/commands/ActivationHost.h"
#include "properties/containers/ClientMode.h"

CSoundSystem* FindComponentSoundSystem(const CAsset& component)
{
    IActivationHost* host = component.GetPresentation();
    if (!host)
        return nullptr;
    return FindPlayerSoundSystem(host->GetPlayerNumber());
}

bool IsMediaClientMode()
{
    return IsClientModeSet();
}

int32_t MeasureSourceLength(CSoundSystem& system, CInputStream* source)
{
    static std::mutex probeLock;
    std::lock_guard<std::mutex> lock(probeLock);
    // Opened without looping, from cue 0 and at volume 0, so the measurement is not heard. The
    // close below frees the id for the next caller.
    system.CreateStream(source, CSoundSystem::kProbeStreamId, false, 0.0f, 0.0f, 0.0f);
    const int32_t length = system.GetLength(CSoundSystem::kProbeStreamId);
    system.CloseStream(CSoundSystem::kProbeStreamId);
    return length;
}
