// A decoder turns one stream's bytes into 16-bit samples at the stream's own
// rate, 1 or 2 channels interleaved. The decoder is chosen by the first bytes
// of the stream: "RIFF....WAVE" our own PCM reader, "OggS" Ogg Vorbis, an ID3
// tag or an MPEG audio frame sync MPEG audio layers I to III.
//
// Damaged data never reads outside the bytes it was given: an open that cannot
// make sense of the stream fails, and damage further on ends the stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/text/CString.h"
#include "media/sound/SoundFileCallbacks.h"

class ISoundDecoder {
public:
    // Rates outside these bounds are refused at open.
    static constexpr int32_t kMinRate = 100;
    static constexpr int32_t kMaxRate = 768000;

    virtual ~ISoundDecoder() = default;
    virtual int32_t GetRate() const = 0;
    virtual int32_t GetChannels() const = 0;
    // Frames in the whole stream; -1 when unknown.
    virtual int64_t GetLengthFrames() const = 0;
    // Up to maxFrames frames into out (maxFrames x channels samples); 0 at the end.
    virtual int32_t Decode(int16_t* out, int32_t maxFrames) = 0;
    // Moves to a frame; false when the stream cannot go there.
    virtual bool Seek(int64_t frame) = 0;
};

// The decoder that fits the stream, positioned at its first frame; null when
// none does, and then why in why when given. The reader must outlive the decoder.
std::unique_ptr<ISoundDecoder> OpenSoundDecoder(CSoundFileReader& reader, CString* why = nullptr);
// OpenSoundDecoder's decoder made able to seek anywhere in the bytes the
// stream holds, even when it was opened before the stream knew its end.
std::unique_ptr<ISoundDecoder> OpenStreamDecoder(CSoundFileReader& reader, CString* why = nullptr);

// Reads count bytes at offset into buffer; false when they cannot be had.
using CSoundByteReader = std::function<bool(int32_t offset, void* buffer, int32_t count)>;
enum class ESoundProbe { kDecodes, kNeedsMore, kDoesNotDecode };
// Whether the first count bytes (read through read) open and give sound the
// way a library stream plays them: kNeedsMore when they might once more
// come (whole false) and the decoder wanted bytes past them. Why not in why.
ESoundProbe ProbeSoundBytes(const CSoundByteReader& read, int32_t count, bool whole, CString* why = nullptr);

std::unique_ptr<ISoundDecoder> OpenWavDecoder(CSoundFileReader& reader);
std::unique_ptr<ISoundDecoder> OpenVorbisDecoder(CSoundFileReader& reader);
std::unique_ptr<ISoundDecoder> OpenMpegAudioDecoder(CSoundFileReader& reader);

inline bool IsDecodableFormat(int32_t rate, int32_t channels)
{
    return rate >= ISoundDecoder::kMinRate && rate <= ISoundDecoder::kMaxRate && (channels == 1 || channels == 2);
}
