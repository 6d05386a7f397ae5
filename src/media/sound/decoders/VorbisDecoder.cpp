// Ogg Vorbis through libvorbisfile, reading through the stream's callbacks.
// Mono and stereo streams only; a chained stream whose later links change
// rate or channels ends where the change comes.
#include <vorbis/vorbisfile.h>

#include <cstdio>

#include "media/sound/decoders/SoundDecoder.h"

namespace {

// Holes (lost pages) are skipped, but only so many in a row.
constexpr int kMaxHolesInARow = 64;

// Answers in whole items, as fread does; fewer than asked is allowed, and 0 tells the library that
// the data has ended.
size_t ReadBytes(void* buffer, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    const size_t wanted = size * count;
    // The reader counts in 32 bits, so a larger request becomes a short read.
    const int32_t asked = wanted > INT32_MAX ? INT32_MAX : static_cast<int32_t>(wanted);
    return static_cast<size_t>(static_cast<CSoundFileReader*>(source)->ReadSome(buffer, asked)) / size;
}

int SeekBytes(void* source, ogg_int64_t offset, int whence)
{
    // Refused here because the cast below would wrap: 4294967296 would turn into 0 and land on the
    // first byte.
    if (offset < INT32_MIN || offset > INT32_MAX)
        return -1;
    const int8_t mode = whence == SEEK_SET ? kSoundSeekBegin : whence == SEEK_CUR ? kSoundSeekCurrent : kSoundSeekEnd;
    return static_cast<CSoundFileReader*>(source)->Seek(static_cast<int32_t>(offset), mode) ? 0 : -1;
}

long TellBytes(void* source)
{
    return static_cast<CSoundFileReader*>(source)->Tell();
}

class CVorbisDecoder : public ISoundDecoder {
public:
    CVorbisDecoder() = default;
    ~CVorbisDecoder() override
    {
        // A failed ov_open_callbacks has already cleaned up m_File. With no close callback given,
        // ov_clear leaves the reader to its owner.
        if (m_Open)
            ov_clear(&m_File);
    }

    bool Open(CSoundFileReader& reader)
    {
        // A stream whose end is not known yet (a download) is read as an
        // unseekable one: no length, no seeking, nothing read from its end.
        ov_callbacks callbacks = {ReadBytes, SeekBytes, nullptr, TellBytes};
        // Without a seek callback ov_pcm_seek fails too, so Seek answers false and CStreamDecoder
        // has to decode its way to the frame.
        if (!reader.HasReliableEnd())
            callbacks = {ReadBytes, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&reader, &m_File, nullptr, 0, callbacks) < 0)
            return false;
        // Set before the format checks, so that a stream refused by them is still cleared in the
        // destructor.
        m_Open = true;
        const vorbis_info* info = ov_info(&m_File, -1);
        // The rate is a long; it is held against kMaxRate before the cast can cut it down to a
        // value that would pass.
        if (!info || info->rate > kMaxRate || !IsDecodableFormat(static_cast<int32_t>(info->rate), info->channels))
            return false;
        m_Rate = static_cast<int32_t>(info->rate);
        m_Channels = info->channels;
        if (ov_seekable(&m_File)) {
            const ogg_int64_t total = ov_pcm_total(&m_File, -1);
            m_Length = total >= 0 ? total : -1;
        }
        return true;
    }

    int32_t GetRate() const override { return m_Rate; }
    int32_t GetChannels() const override { return m_Channels; }
    int64_t GetLengthFrames() const override { return m_Length; }

    int32_t Decode(int16_t* out, int32_t maxFrames) override
    {
        int holes = 0;
        while (!m_Ended) {
            int section = 0;
            // Asks for little-endian, signed 16-bit samples. One call may give far fewer frames
            // than maxFrames, which is not the end; section receives the link they came from.
            const long bytes =
                ov_read(&m_File, reinterpret_cast<char*>(out), maxFrames * m_Channels * 2, 0, 2, 1, &section);
            // The count starts anew with each Decode: 64 holes are passed over, and the 65th,
            // being negative, ends the stream below.
            if (bytes == OV_HOLE && ++holes <= kMaxHolesInARow)
                continue;
            // Samples of a link with another format may already be in out, but they are not
            // counted in the answer.
            if (bytes <= 0 || !SameFormat(section)) {
                m_Ended = true;
                break;
            }
            // In stereo a frame is 4 bytes, so 4096 bytes are 1024 frames.
            return static_cast<int32_t>(bytes / (2 * m_Channels));
        }
        return 0;
    }

    bool Seek(int64_t frame) override
    {
        if (ov_pcm_seek(&m_File, frame) != 0)
            return false;
        // Lets a stream that ran to its end, or to a format change, play again.
        m_Ended = false;
        return true;
    }

private:
    bool SameFormat(int section)
    {
        const vorbis_info* info = ov_info(&m_File, section);
        return info && info->rate == m_Rate && info->channels == m_Channels;
    }

    OggVorbis_File m_File = {};
    bool m_Open = false;
    bool m_Ended = false;
    int32_t m_Rate = 0;
    int32_t m_Channels = 0;
    int64_t m_Length = -1;
};

}  // namespace

std::unique_ptr<ISoundDecoder> OpenVorbisDecoder(CSoundFileReader& reader)
{
    auto decoder = std::make_unique<CVorbisDecoder>();
    if (!decoder->Open(reader))
        return nullptr;
    return decoder;
}
