// What the frame is told of its player: the host operations the container
// does not answer itself, forwarded unchanged. The frame implements it; every
// operation does nothing by default.
#pragma once

#include "playback/player/PlayerHost.h"

class IPlayerObserver : public IPlayerHost {};
