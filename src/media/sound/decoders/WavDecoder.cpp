// Our own reader of RIFF WAVE files: uncompressed PCM, 8-bit unsigned or
// 16-bit signed little-endian, mono or stereo, any rate within the decoder
// bounds. Chunks before "data" are skipped; the data ends at its chunk size
// or where the bytes end, whichever comes first.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/sound/decoders/SoundDecoder.h"

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Skips up to this size are read through; longer ones are seeked over.
constexpr uint32_t kReadSkipLimit = 65536;

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

struct CWavFormat {
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t bytesPerSample = 0;
};

class CWavDecoder : public ISoundDecoder {
public:
    CWavDecoder(CSoundFileReader& reader, const CWavFormat& format, int64_t dataStart, int64_t dataBytes)
        : m_Reader(reader),
          m_Format(format),
          m_BlockAlign(format.channels * format.bytesPerSample),
          m_DataStart(dataStart),
          m_DataBytes(dataBytes),
          m_Remaining(dataBytes)
    {
    }

    int32_t GetRate() const override { return m_Format.rate; }
    int32_t GetChannels() const override { return m_Format.channels; }
    int64_t GetLengthFrames() const override { return m_DataBytes / m_BlockAlign; }

    int32_t Decode(int16_t* out, int32_t maxFrames) override
    {
        const int64_t frames = std::min<int64_t>(maxFrames, m_Remaining / m_BlockAlign);
        if (frames <= 0)
            return 0;
        const int32_t wanted = static_cast<int32_t>(frames) * m_BlockAlign;
        // 16-bit samples are read straight into place and turned around only
        // on big-endian hosts; 8-bit ones go through a byte buffer.
        const bool inPlace = m_Format.bytesPerSample == 2;
        if (!inPlace && m_Bytes.size() < static_cast<size_t>(wanted))
            m_Bytes.resize(static_cast<size_t>(wanted));
        uint8_t* bytes = inPlace ? reinterpret_cast<uint8_t*>(out) : m_Bytes.data();
        const int32_t got = m_Reader.ReadFull(bytes, wanted);
        // Bytes that end early end the data; a part of a frame is dropped.
        m_Remaining = got < wanted ? 0 : m_Remaining - got;
        const int32_t samples = got / m_BlockAlign * m_Format.channels;
        if (!inPlace) {
            for (int32_t i = 0; i < samples; ++i)
                out[i] = static_cast<int16_t>((bytes[i] - 128) * 256);
        } else if constexpr (std::endian::native == std::endian::big) {
            for (int32_t i = 0; i < samples; ++i)
                out[i] = static_cast<int16_t>(U16(bytes + 2 * i));
        }
        return got / m_BlockAlign;
    }

    bool Seek(int64_t frame) override
    {
        const int64_t offset = frame * m_BlockAlign;
        if (frame < 0 || offset > m_DataBytes || m_DataStart + offset > INT32_MAX)
            return false;
        if (!m_Reader.Seek(static_cast<int32_t>(m_DataStart + offset), kSoundSeekBegin))
            return false;
        m_Remaining = m_DataBytes - offset;
        return true;
    }

private:
    CSoundFileReader& m_Reader;
    CWavFormat m_Format;
    int32_t m_BlockAlign;
    int64_t m_DataStart;
    int64_t m_DataBytes;
    int64_t m_Remaining;
    std::vector<uint8_t> m_Bytes;
};

// Walks the chunks up to "data", keeping the byte position itself so that it
// needs no tell from the source.
class CWavHeaderWalk {
public:
    explicit CWavHeaderWalk(CSoundFileReader& reader) : m_Reader(reader) {}

    std::unique_ptr<ISoundDecoder> Run()
    {
        uint8_t riff[12];
        if (!Read(riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
            return nullptr;
        CWavFormat format;
        for (;;) {
            uint8_t header[8];
            if (!Read(header, sizeof header))
                return nullptr;
            const uint32_t size = U32(header + 4);
            if (std::memcmp(header, "fmt ", 4) == 0) {
                if (!ReadFormat(size, format))
                    return nullptr;
            } else if (std::memcmp(header, "data", 4) == 0) {
                if (format.channels == 0)
                    return nullptr;
                return std::make_unique<CWavDecoder>(m_Reader, format, m_Position, size);
            } else if (!Skip(int64_t{size} + (size & 1))) {
                return nullptr;
            }
        }
    }

private:
    bool ReadFormat(uint32_t size, CWavFormat& format)
    {
        uint8_t fmt[40] = {};
        if (size < 16)
            return false;
        const int32_t kept = size < sizeof fmt ? static_cast<int32_t>(size) : static_cast<int32_t>(sizeof fmt);
        if (!Read(fmt, kept) || !Skip(int64_t{size} - kept + (size & 1)))
            return false;
        uint16_t tag = U16(fmt);
        // The extensible form names its true format in its subformat's first word.
        if (tag == kFormatExtensible && kept >= 26)
            tag = U16(fmt + 24);
        const uint16_t channels = U16(fmt + 2);
        const uint32_t rate = U32(fmt + 4);
        const uint16_t bits = U16(fmt + 14);
        if (tag != kFormatPcm || (bits != 8 && bits != 16) || rate > static_cast<uint32_t>(ISoundDecoder::kMaxRate) ||
            !IsDecodableFormat(static_cast<int32_t>(rate), channels))
            return false;
        format.rate = static_cast<int32_t>(rate);
        format.channels = channels;
        format.bytesPerSample = bits / 8;
        return true;
    }

    bool Read(void* buffer, int32_t count)
    {
        if (m_Reader.ReadFull(buffer, count) != count)
            return false;
        m_Position += count;
        return true;
    }

    bool Skip(int64_t count)
    {
        if (count <= 0)
            return true;
        if (count > kReadSkipLimit) {
            if (m_Position + count > INT32_MAX || !m_Reader.Seek(static_cast<int32_t>(count), kSoundSeekCurrent))
                return false;
            m_Position += count;
            return true;
        }
        uint8_t scratch[4096];
        while (count > 0) {
            const int32_t step = static_cast<int32_t>(std::min<int64_t>(count, sizeof scratch));
            if (!Read(scratch, step))
                return false;
            count -= step;
        }
        return true;
    }

    CSoundFileReader& m_Reader;
    int64_t m_Position = 0;
};

}  // namespace

std::unique_ptr<ISoundDecoder> OpenWavDecoder(CSoundFileReader& reader)
{
    return CWavHeaderWalk(reader).Run();
}
