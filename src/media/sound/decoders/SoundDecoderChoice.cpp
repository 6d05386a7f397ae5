#include <cstring>

#include "media/sound/decoders/SoundDecoder.h"

std::unique_ptr<ISoundDecoder> OpenSoundDecoder(CSoundFileReader& reader)
{
    uint8_t head[12] = {};
    // A source played before stands wherever its last reader left it.
    if (!reader.Seek(0, kSoundSeekBegin))
        return nullptr;
    const int32_t got = reader.ReadFull(head, sizeof head);
    // Every decoder starts from the first byte again.
    if (got < 4 || !reader.Seek(0, kSoundSeekBegin))
        return nullptr;
    if (got == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return OpenWavDecoder(reader);
    if (std::memcmp(head, "OggS", 4) == 0)
        return OpenVorbisDecoder(reader);
    const bool id3 = std::memcmp(head, "ID3", 3) == 0;
    const bool frameSync = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
    if (id3 || frameSync)
        return OpenMpegAudioDecoder(reader);
    return nullptr;
}
