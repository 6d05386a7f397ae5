// MPEG audio layers I to III (MP3, MP2) through libmpg123, reading through the
// stream's callbacks. Output is 16-bit at the stream's own rate; a stream
// that changes its rate or channels part way ends there.
#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "media/sound/decoders/SoundDecoder.h"

namespace {

constexpr int kMaxEmptyReads = 64;
// Frames decoded at the open: a frame header with nothing that decodes
// after it (zeros, noise) does not open.
constexpr int32_t kFirstFrames = 1152;

void InitializeLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

ssize_t ReadBytes(void* source, void* buffer, size_t count)
{
    const int32_t asked = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
    return static_cast<CSoundFileReader*>(source)->ReadSome(buffer, asked);
}

off_t SeekBytes(void* source, off_t offset, int whence)
{
    if (offset < INT32_MIN || offset > INT32_MAX)
        return -1;
    auto* reader = static_cast<CSoundFileReader*>(source);
    const int8_t mode = whence == SEEK_SET ? kSoundSeekBegin : whence == SEEK_CUR ? kSoundSeekCurrent : kSoundSeekEnd;
    if (!reader->Seek(static_cast<int32_t>(offset), mode))
        return -1;
    const int32_t position = reader->Tell();
    return position < 0 ? -1 : position;
}

class CMpegAudioDecoder : public ISoundDecoder {
public:
    CMpegAudioDecoder() = default;
    ~CMpegAudioDecoder() override
    {
        if (m_Handle) {
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }

    bool Open(CSoundFileReader& reader)
    {
        InitializeLibraryOnce();
        m_Handle = mpg123_new(nullptr, nullptr);
        if (!m_Handle)
            return false;
        // The library looks at the last bytes for a tag and the size; a stream
        // whose end is not known yet (a download) must not be looked at there.
        // Nor can the library seek ahead in it to check that the first frame
        // it finds is followed by another, as it does in a file: a small
        // buffer lets it, so that a lone frame before bytes that are no
        // frames (zeros, noise) opens no more than it does in a file.
        const long peek = reader.HasReliableEnd() ? 0 : MPG123_NO_PEEK_END | MPG123_SEEKBUFFER;
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET | peek, 0);
        // Only 16-bit output, at whatever standard rate the stream has.
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(m_Handle, ReadBytes, SeekBytes, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_Handle, &reader) != MPG123_OK)
            return false;
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(m_Handle, &rate, &channels, &encoding) != MPG123_OK || rate > kMaxRate ||
            !IsDecodableFormat(static_cast<int32_t>(rate), channels))
            return false;
        m_Rate = static_cast<int32_t>(rate);
        m_Channels = channels;
        const off_t length = mpg123_length(m_Handle);
        m_Length = length >= 0 ? length : -1;
        m_First.resize(static_cast<size_t>(kFirstFrames * m_Channels));
        m_FirstFrames = DecodeFrames(m_First.data(), kFirstFrames);
        return m_FirstFrames > 0;
    }

    int32_t GetRate() const override { return m_Rate; }
    int32_t GetChannels() const override { return m_Channels; }
    int64_t GetLengthFrames() const override { return m_Length; }

    int32_t Decode(int16_t* out, int32_t maxFrames) override
    {
        if (m_FirstAt < m_FirstFrames) {
            const int32_t count = std::min(maxFrames, m_FirstFrames - m_FirstAt);
            std::copy_n(m_First.begin() + m_FirstAt * m_Channels, count * m_Channels, out);
            m_FirstAt += count;
            return count;
        }
        return DecodeFrames(out, maxFrames);
    }

    bool Seek(int64_t frame) override
    {
        if (mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) < 0)
            return false;
        m_FirstAt = m_FirstFrames;
        m_Ended = false;
        return true;
    }

private:
    int32_t DecodeFrames(int16_t* out, int32_t maxFrames)
    {
        const size_t frameBytes = static_cast<size_t>(2 * m_Channels);
        for (int empty = 0; !m_Ended; ++empty) {
            size_t done = 0;
            const int result = mpg123_read(m_Handle, out, static_cast<size_t>(maxFrames) * frameBytes, &done);
            if (result == MPG123_NEW_FORMAT && !SameFormat())
                m_Ended = true;
            else if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                m_Ended = true;
            if (done >= frameBytes)
                return static_cast<int32_t>(done / frameBytes);
            // Frames that give no samples are passed over, but not for ever.
            if (empty == kMaxEmptyReads)
                m_Ended = true;
        }
        return 0;
    }

    bool SameFormat()
    {
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        return mpg123_getformat(m_Handle, &rate, &channels, &encoding) == MPG123_OK && rate == m_Rate &&
               channels == m_Channels;
    }

    mpg123_handle* m_Handle = nullptr;
    bool m_Ended = false;
    int32_t m_Rate = 0;
    int32_t m_Channels = 0;
    int64_t m_Length = -1;
    // What the open decoded, handed out first.
    std::vector<int16_t> m_First;
    int32_t m_FirstFrames = 0;
    int32_t m_FirstAt = 0;
};

}  // namespace

std::unique_ptr<ISoundDecoder> OpenMpegAudioDecoder(CSoundFileReader& reader)
{
    auto decoder = std::make_unique<CMpegAudioDecoder>();
    if (!decoder->Open(reader))
        return nullptr;
    return decoder;
}
