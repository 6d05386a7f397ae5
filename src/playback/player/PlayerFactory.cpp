#include "playback/player/PlayerFactory.h"

#include <new>

#include "playback/player/Player.h"

CPlayer* CreatePlayer(const CPlayerServiceBundle& services)
{
    try {
        return new CPlayer(services);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DestroyPlayer(CPlayer* player)
{
    delete player;
}
