/*
 * Walks a byte block one offset at a time until an offset matches a frame header, then turns the
 * packed header bits into a bit rate through a table. Scan holds the caller's pointer only while
 * it runs. The search hands its match over in m_LastHeader, which keeps its old value when a later
 * scan finds nothing.
 */
#include "media/stream/AudioHeaderScanner.h"

namespace {

// Kilobits per second by [MPEG-1][layer I, II, III][bit-rate index]
// (ISO/IEC 11172-3; MPEG-2 and 2.5 from 13818-3).
constexpr int32_t kBitRates[2][3][16] = {
    {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    },
    {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    },
};

}  // namespace

void CAudioHeaderScanner::Scan(const uint8_t* bytes, int32_t count)
{
    m_Bytes = bytes;
    m_Count = bytes ? count : 0;
    m_Kind = kKindNone;
    m_BitRate = 0.0;
    Search();
    if (m_Kind == kKindMpegAudio)
        ReadMpegAudioHeader();
    m_Bytes = nullptr;
    m_Count = 0;
}

void CAudioHeaderScanner::Search()
{
    for (int32_t i = 0; i < m_Count && m_Kind == kKindNone; ++i) {
        if (IsMpegAudioHeader(i))
            m_Kind = kKindMpegAudio;
        else if (IsKind2Header(i))
            m_Kind = 2;
        else if (IsKind3Header(i))
            m_Kind = 3;
        else if (IsKind4Header(i))
            m_Kind = 4;
    }
}

bool CAudioHeaderScanner::IsMpegAudioHeader(int32_t at)
{
    if (at >= m_Count - 3 || m_Bytes[at] != 0xFF)
        return false;
    const uint8_t b1 = m_Bytes[at + 1];
    const uint8_t b2 = m_Bytes[at + 2];
    const uint8_t b3 = m_Bytes[at + 3];
    // Wants eleven set sync bits and refuses the reserved version, layer, sample-rate and emphasis
    // codes. Bit-rate indexes 0 and 15 are refused too, so the table lookup stays inside its rows
    // and on nonzero entries.
    const bool matches = b1 >= 0xE0 && ((b1 >> 3) & 3) != 1 && (b1 & 6) != 0 && b2 > 15 && b2 < 240 &&
                         ((b2 >> 2) & 3) != 3 && (b3 & 3) != 2;
    if (matches)
        m_LastHeader = 0xFF000000u | (uint32_t{b1} << 16) | (uint32_t{b2} << 8) | b3;
    return matches;
}

void CAudioHeaderScanner::ReadMpegAudioHeader()
{
    const uint32_t header = m_LastHeader;
    const int32_t mpeg1 = (header >> 19) & 1;
    const int32_t layerBits = (header >> 17) & 3;  // 3 layer I, 2 layer II, 1 layer III
    const int32_t index = (header >> 12) & 15;
    // Bytes FF FB 90 00 give MPEG-1, layer bits 1 and index 9, so 128 * 1024 = 131,072.
    m_BitRate = kBitRates[mpeg1][3 - layerBits][index] * 1024.0;
}
