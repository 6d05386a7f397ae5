#include <cstring>

#include "foundation/errors/MediaFailure.h"
#include "media/sound/decoders/SoundDecoder.h"

namespace {

// The decoder the first bytes name; known says whether they named one.
std::unique_ptr<ISoundDecoder> ChooseDecoder(CSoundFileReader& reader, const uint8_t (&head)[12], int32_t got,
                                             bool& known)
{
    known = true;
    if (got == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return OpenWavDecoder(reader);
    if (std::memcmp(head, "OggS", 4) == 0)
        return OpenVorbisDecoder(reader);
    const bool id3 = std::memcmp(head, "ID3", 3) == 0;
    const bool frameSync = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
    if (id3 || frameSync)
        return OpenMpegAudioDecoder(reader);
    known = false;
    return nullptr;
}

}  // namespace

std::unique_ptr<ISoundDecoder> OpenSoundDecoder(CSoundFileReader& reader, CString* why)
{
    uint8_t head[12] = {};
    // A source played before stands wherever its last reader left it.
    const int32_t got = reader.Seek(0, kSoundSeekBegin) ? reader.ReadFull(head, sizeof head) : 0;
    bool known = false;
    std::unique_ptr<ISoundDecoder> decoder;
    // Every decoder starts from the first byte again.
    if (got >= 4 && reader.Seek(0, kSoundSeekBegin))
        decoder = ChooseDecoder(reader, head, got, known);
    if (!decoder && why)
        *why = known ? CString(u"a WAV, Ogg Vorbis or MPEG audio file that does not decode")
                     : MediaReasonOfHead(head, static_cast<size_t>(got > 0 ? got : 0));
    return decoder;
}
