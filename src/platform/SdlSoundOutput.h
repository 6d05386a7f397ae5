// The sound output of this platform: SDL2 audio (audio only), which calls the
// mix from SDL's own audio thread. SDL_AUDIODRIVER chooses the driver
// ("dummy" or "disk" where there is no sound card).
#pragma once

#include <memory>

#include "media/sound/SoundOutput.h"

std::shared_ptr<ISoundOutput> CreateSdlSoundOutput();
