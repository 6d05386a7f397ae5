#include "playback/player/PlayerFactory.h"

#include <new>

#include "foundation/threads/ThreadWatch.h"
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
    if (!player)
        return;
    player->Destroy();
    // A control thread given up may yet come back into the player from where
    // it waited: the player stays for the rest of the process.
    if (player->IsThreadGivenUp()) {
        CThreadWatch::KeepForever(std::shared_ptr<CPlayer>(player));
        return;
    }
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
