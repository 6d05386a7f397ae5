#include "foundation/bytes/MeteredInputStream.h"

#include <algorithm>
#include <vector>

CInputStream& CMeteredInputStream::Source()
{
    ThrowIOExceptionIf(m_Source == nullptr);
    return *m_Source;
}

int32_t CMeteredInputStream::Read(void* buffer, int32_t count)
{
    CheckStreamCount(count);
    int32_t n = count;
    if (m_Remaining >= static_cast<uint32_t>(count)) {
        m_Remaining -= static_cast<uint32_t>(count);
    } else {
        if (m_Truncate)
            n = static_cast<int32_t>(m_Remaining);  // below count, so it fits
        m_Remaining = 0;
    }
    return Source().Read(buffer, n);
}

void CMeteredInputStream::SkipRest()
{
    // The budget may come from a hostile file: never allocate all of it.
    constexpr uint32_t kChunk = 64 * 1024;
    if (m_Remaining > 0) {
        std::vector<uint8_t> chunk(std::min(m_Remaining, kChunk));
        while (m_Remaining > 0) {
            uint32_t before = m_Remaining;
            auto asked = static_cast<int32_t>(std::min<uint32_t>(before, static_cast<uint32_t>(chunk.size())));
            int32_t got = Read(chunk.data(), asked);
            if (got <= 0)
                break;  // the source has ended
            // A source may deliver less than asked before its end: give back
            // the budget of the bytes that did not come, and read them again.
            uint32_t spent = before - m_Remaining;
            if (static_cast<uint32_t>(got) < spent)
                m_Remaining += spent - static_cast<uint32_t>(got);
        }
    }
    if (m_Remaining > 0)
        ZV_THROW(kErrorGeneric);
}
