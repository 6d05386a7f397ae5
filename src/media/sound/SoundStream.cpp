/*
 * Plays one input stream through the sound library and serves the library's reads from it. Setup
 * records the source and settings, Open makes the library stream, and Play takes a channel for it.
 * A channel is held only while m_Stream is set, so methods that check m_Channel can use the stream
 * directly. Volume and pan are kept in library units, ready for the next channel.
 */
#include "media/sound/SoundStream.h"

#include "media/sound/SoundConversions.h"

namespace {

// Library open modes of a looping and a plain stream.
constexpr uint32_t kModeLooping = 0x80000 | kSoundModeLoopNormal;
constexpr uint32_t kModeOnce = 0x80000 | kSoundModeLoopOff;
constexpr int32_t kStreamBufferMs = 1000;

}  // namespace

CSoundStream::CSoundStream(CInputStream* source, int32_t id, bool loop, float cue)
{
    Setup(source, id, loop, cue);
}

CSoundStream::~CSoundStream()
{
    if (m_Channel != -1)
        Library().StopSound(m_Channel);
    if (m_Stream)
        Library().CloseStream(m_Stream);
}

void CSoundStream::Setup(CInputStream* source, int32_t id, bool loop, float cue)
{
    // Handing the same source in again must not free it under its new owner.
    if (m_Source && m_Source != source)
        delete m_Source;
    if (m_Stream) {
        if (m_Channel != -1)
            Library().StopSound(m_Channel);
        Library().CloseStream(m_Stream);
        m_Stream = nullptr;
    }
    m_Source = source;
    m_Id = id;
    m_Cue = SoundSecondsToMilliseconds(cue);
    m_Mode = loop ? kModeLooping : kModeOnce;
    m_Channel = -1;
    // Only Setup clears the flag; Play and Stop leave it as it is.
    m_Ended.store(false, std::memory_order_release);
}

void CSoundStream::Open(float volume, float pan)
{
    CSoundLibrary& library = Library();
    library.SetStreamBufferSize(kStreamBufferMs);
    // The name passed is the address of m_Id. SoundFileOpen reads the id from it and returns it as
    // the handle, by which later reads find this object.
    m_Stream = library.OpenStream(&m_Id, m_Mode, 0, 0);
    if (m_Stream)
        library.SetStreamPosition(m_Stream, CuePosition());
    // Stored even when the open was refused; no channel is held yet, so Play passes them on.
    SetVolume(volume);
    SetPan(pan);
}

int32_t CSoundStream::GetLength()
{
    return m_Stream ? Library().GetStreamLength(m_Stream) : 0;
}

void CSoundStream::Play()
{
    CSoundLibrary& library = Library();
    if (m_Channel == -1) {
        if (!m_Stream)
            return;
        m_Channel = library.PlayStream(kSoundFreeChannel, m_Stream, nullptr, true);
        // Without a channel nothing has changed, so a later Play simply tries again.
        if (m_Channel == -1)
            return;
        // Set before the channel is unpaused, so that it does not begin at other levels.
        library.SetPan(m_Channel, m_Pan);
        library.SetVolume(m_Channel, m_Volume);
        library.SetPaused(m_Channel, false);
    } else if (library.GetPaused(m_Channel)) {
        library.SetPaused(m_Channel, false);
    }
}

void CSoundStream::Pause(bool paused)
{
    if (m_Channel != -1)
        Library().SetPaused(m_Channel, paused);
}

void CSoundStream::Stop()
{
    if (m_Channel == -1)
        return;
    Library().StopSound(m_Channel);
    // The stream stays open at the cue; with m_Channel back at -1, the next Play takes a new
    // channel from there.
    Library().SetStreamPosition(m_Stream, CuePosition());
    m_Channel = -1;
}

void CSoundStream::SetTime(float seconds)
{
    if (m_Channel == -1)
        return;
    const int32_t milliseconds = SoundSecondsToMilliseconds(seconds);
    // A time before the start becomes 0, since the cast would turn it into a huge position.
    Library().SetStreamPosition(m_Stream, milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0);
}

void CSoundStream::SetVolume(float volume)
{
    // The converted value is kept even without a channel.
    m_Volume = SoundVolumeToLibrary(volume);
    if (m_Channel != -1)
        Library().SetVolume(m_Channel, m_Volume);
}

void CSoundStream::SetPan(float pan)
{
    m_Pan = SoundPanToLibrary(pan);
    if (m_Channel != -1)
        Library().SetPan(m_Channel, m_Pan);
}

int32_t CSoundStream::Read(void* buffer, int32_t size)
{
    return m_Source ? m_Source->Read(buffer, size) : 0;
}

int32_t CSoundStream::Seek(int32_t position, int8_t mode)
{
    if (mode < kSoundSeekBegin || mode > kSoundSeekEnd)
        return 1;
    if (!m_Source)
        return -1;
    // Translates the library's seek mode into the input stream's origin; note that the source
    // takes the origin first and the position second.
    const int32_t origin = mode == kSoundSeekBegin ? kSeekBegin : mode == kSoundSeekCurrent ? kSeekCurrent : kSeekEnd;
    return m_Source->Seek(origin, position);
}

int32_t CSoundStream::Tell()
{
    return m_Source ? m_Source->Tell() : -1;
}
