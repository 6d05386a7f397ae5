// How the application shell makes and ends players, without depending on
// their layout.
#pragma once

#include "playback/player/PlayerServiceBundle.h"

class CPlayer;

// A new player with the given services; null when memory runs out.
CPlayer* CreatePlayer(const CPlayerServiceBundle& services);
// Destroys the player; null does nothing. One whose control thread had to be
// given up is ended but kept, never freed.
void DestroyPlayer(CPlayer* player);
// A player without a control thread (CPlayerSync), driven by the host's
// thread; null when memory runs out.
CPlayer* CreatePlayerSync(const CPlayerServiceBundle& services);
// Destroys a player made by CreatePlayerSync; null does nothing.
void DestroyPlayerSync(CPlayer* player);
