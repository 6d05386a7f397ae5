#include "playback/player/PlayerFactory.h"

#include <new>

#include "playback/player/Player.h"
#include "playback/player/PlayerSync.h"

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

CPlayer* CreatePlayerSync(const CPlayerServiceBundle& services)
{
    try {
        return new CPlayerSync(services);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DestroyPlayerSync(CPlayer* player)
{
    delete player;
}
