/*
 * Replaces the sound block with n zero bytes, rejecting a negative n first.
 */
#include "zmfile/payloads/CFSoundBufferNode.h"

#include "zmfile/cf/CanonicalException.h"

void CCFSoundBufferNode::Allocate(int32_t n)
{
    if (n < 0)
        Zevro::ThrowCanonicalException();
    m_Data = std::vector<uint8_t>(static_cast<size_t>(n));
}
