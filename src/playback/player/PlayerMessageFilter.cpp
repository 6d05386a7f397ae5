#include "playback/player/PlayerMessageFilter.h"

#include "foundation/errors/ZVException.h"

bool CPlayerMessageFilter::Filter(const IInputMessage* message)
{
    ZV_CHECK(message != nullptr, kErrorNoMessage, "no input message to filter");
    return false;
}

void CPlayerMessageFilter::Reset()
{
    m_State[0] = 0;
    m_State[1] = 0;
}
