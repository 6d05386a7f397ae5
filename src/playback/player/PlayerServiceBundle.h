// What one player is given at construction: where its clocks read the time
// and its sleeps wait, how it makes render contexts, and its host. Tests hand
// in recording services; nothing here is process-wide. Sound and video
// outputs join the bundle when the player uses them.
#pragma once

#include <memory>

#include "foundation/threads/TimeSource.h"
#include "playback/player/RenderContext.h"

class IPlayerHost;
class IVideoGraphFactory;

struct CPlayerServiceBundle {
    // For the control thread and the presentations' clocks.
    ITimeSource* timeSource = &GetSystemTimeSource();
    // Without one, the player never has a render context.
    RenderContextFactory renderContextFactory;
    // The host until CPlayer::OnCreate names one.
    IPlayerHost* host = nullptr;
    // Where the player's videos make their graphs; without one no video loads.
    std::shared_ptr<IVideoGraphFactory> videoBackend;
};
