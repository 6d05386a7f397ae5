/*
 * Holds the process's one services maker in a function-local static, empty until the setter
 * replaces it.
 */
#include "shell/view/PlayerServicesMaker.h"

namespace {

PlayerServicesMaker& Maker()
{
    static PlayerServicesMaker maker;
    return maker;
}

}  // namespace

void SetPlayerServicesMaker(PlayerServicesMaker maker)
{
    Maker() = std::move(maker);
}

const PlayerServicesMaker& GetPlayerServicesMaker()
{
    return Maker();
}
