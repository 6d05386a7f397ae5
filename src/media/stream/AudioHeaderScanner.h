// Finds the first audio frame header in a block of bytes and reads the bit
// rate it states. Only MPEG audio frames (layers I to III, MPEG-1, 2 and 2.5)
// are known; the other kinds never match.
#pragma once

#include <cstdint>

class CAudioHeaderScanner {
public:
    enum EKind : int32_t { kKindNone = 0, kKindMpegAudio = 1 };

    virtual ~CAudioHeaderScanner() = default;

    // Looks through count bytes (nothing for a count below 4) and keeps the
    // first header found with its bit rate; the bytes are not kept afterwards.
    virtual void Scan(const uint8_t* bytes, int32_t count);
    virtual bool IsFound() const { return m_Kind != kKindNone; }
    virtual int32_t GetKind() const { return m_Kind; }
    // Bits per second, counting a kilobit as 1024 bits (128 kbit/s gives 131,072).
    virtual double GetBitRate() const { return m_BitRate; }
    uint32_t GetLastHeader() const { return m_LastHeader; }

protected:
    virtual void Search();
    virtual bool IsMpegAudioHeader(int32_t at);
    // The other kinds: none is known, none ever matches.
    virtual bool IsKind2Header(int32_t /*at*/) { return false; }
    virtual bool IsKind3Header(int32_t /*at*/) { return false; }
    virtual bool IsKind4Header(int32_t /*at*/) { return false; }
    virtual void ReadMpegAudioHeader();
    virtual void ReadKind2Header() {}
    virtual void ReadKind3Header() {}
    virtual void ReadKind4Header() {}

private:
    const uint8_t* m_Bytes = nullptr;
    int32_t m_Count = 0;
    int32_t m_Kind = kKindNone;
    double m_BitRate = 0.0;
    uint32_t m_LastHeader = 0;
};
