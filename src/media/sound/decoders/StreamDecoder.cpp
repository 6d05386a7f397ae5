// The decoder a library stream plays through. It seeks anywhere in the bytes
// its stream holds, whatever the stream knew when it was opened: a decoder
// opened while a download was still under way could not look at the
// stream's end (Ogg Vorbis then cannot seek at all, MPEG audio only where it
// has been), so each seek opens it again from the first byte until the end is
// known, and where the decoder still cannot go to the frame it decodes from
// the start up to it.
#include <algorithm>
#include <vector>

#include "media/sound/decoders/SoundDecoder.h"

namespace {

// Frames decoded and dropped at once on the way to a frame.
constexpr int32_t kSkipBlock = 4096;

class CStreamDecoder : public ISoundDecoder {
public:
    explicit CStreamDecoder(CSoundFileReader& reader) : m_Reader(reader) {}

    bool Open(CString* why)
    {
        if (!Reopen(why))
            return false;
        m_Rate = m_Decoder->GetRate();
        m_Channels = m_Decoder->GetChannels();
        return true;
    }

    int32_t GetRate() const override { return m_Rate; }
    int32_t GetChannels() const override { return m_Channels; }
    int64_t GetLengthFrames() const override { return m_Decoder ? m_Decoder->GetLengthFrames() : -1; }

    int32_t Decode(int16_t* out, int32_t maxFrames) override
    {
        return m_Decoder ? m_Decoder->Decode(out, maxFrames) : 0;
    }

    bool Seek(int64_t frame) override
    {
        if (frame < 0)
            return false;
        if (!m_EndKnown) {
            if (!Reopen())
                return false;
            if (frame == 0)
                return true;
        }
        if (m_Decoder->Seek(frame))
            return true;
        // A failed seek may leave the decoder anywhere.
        return Reopen() && Skip(frame);
    }

private:
    // A new decoder at the first frame; false (and no decoder) when the bytes
    // no longer open as the same stream.
    bool Reopen(CString* why = nullptr)
    {
        m_Decoder.reset();
        // Leaves the position at the first byte.
        m_EndKnown = m_Reader.HasReliableEnd();
        std::unique_ptr<ISoundDecoder> decoder = OpenSoundDecoder(m_Reader, why);
        if (!decoder || (m_Rate != 0 && (decoder->GetRate() != m_Rate || decoder->GetChannels() != m_Channels)))
            return false;
        m_Decoder = std::move(decoder);
        return true;
    }

    bool Skip(int64_t frame)
    {
        m_Scratch.resize(static_cast<size_t>(kSkipBlock * m_Channels));
        for (int64_t left = frame; left > 0;) {
            const int32_t got =
                m_Decoder->Decode(m_Scratch.data(), static_cast<int32_t>(std::min<int64_t>(left, kSkipBlock)));
            if (got <= 0)
                return false;
            left -= got;
        }
        return true;
    }

    CSoundFileReader& m_Reader;
    std::unique_ptr<ISoundDecoder> m_Decoder;
    std::vector<int16_t> m_Scratch;
    bool m_EndKnown = false;
    int32_t m_Rate = 0;
    int32_t m_Channels = 0;
};

}  // namespace

std::unique_ptr<ISoundDecoder> OpenStreamDecoder(CSoundFileReader& reader, CString* why)
{
    auto decoder = std::make_unique<CStreamDecoder>(reader);
    if (!decoder->Open(why))
        return nullptr;
    return decoder;
}
