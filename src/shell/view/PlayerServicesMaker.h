// How frames get the services of their players: the process entry installs a
// maker once, before the first frame starts; without one frames show no view.
#pragma once

#include <functional>

#include "shell/view/PlayerContainer.h"

using PlayerServicesMaker = std::function<CPlayerContainerServices()>;

void SetPlayerServicesMaker(PlayerServicesMaker maker);
// Empty when none was installed.
const PlayerServicesMaker& GetPlayerServicesMaker();
