/*
 * Keeps a table of channels and a map of open streams, and mixes what plays on the channels
 * whenever the output asks. Opening puts a stream into the map, which holds it; playing gives a
 * channel a second share, and the mix drops that share when the stream ends, while the map keeps
 * its own until the stream or the library is closed. Prepare and Mix are the output's way in, and
 * Init must have sized the channels before the output opens. The mix lock covers channels and map,
 * so slow work such as file calls, shutdown and end callbacks is done after letting go of it.
 */
#include "media/sound/SoundLibrary.h"

#include <algorithm>

#include "foundation/errors/MediaFailure.h"
#include "media/sound/decoders/SoundDecoder.h"

namespace {

// Frames mixed in one pass over the channels.
constexpr int32_t kMixBlock = 1024;
// A handle is the channel's index in the low 8 bits and its generation in the 23 bits above: index
// 3 at generation 5 is 3 + 5 * 256 = 1283. Together they fill 31 bits, so no handle is negative
// and -1 stays free to mean failure. The 8 bits must be enough for kMaxChannels.
constexpr int32_t kHandleIndexBits = 8;
constexpr int32_t kGenerationMask = 0x7FFFFF;

}  // namespace

// The output was given a plain pointer to this object as its mix source, so it has to be closed
// before the members go.
CSoundLibrary::~CSoundLibrary()
{
    Close();
}

CSoundLibrary& CSoundLibrary::GetProcessLibrary()
{
    static CSoundLibrary library;
    return library;
}

// Only Init reads this value, so a change made while the output is open waits for the next Init.
void CSoundLibrary::SetBufferSize(int32_t milliseconds)
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_BufferMs = std::clamp(milliseconds, 10, 2000);
}

void CSoundLibrary::SetStreamBufferSize(int32_t milliseconds)
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_StreamBufferMs = std::clamp(milliseconds, 100, 10000);
}

void CSoundLibrary::SetFileCallbacks(const CSoundFileCallbacks& callbacks)
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_Callbacks = callbacks;
}

bool CSoundLibrary::Init(int32_t mixRate, int32_t maxChannels, uint32_t flags)
{
    return Init(mixRate, maxChannels, flags, GetSoundOutput());
}

bool CSoundLibrary::Init(int32_t mixRate, int32_t maxChannels, uint32_t /*flags*/, std::shared_ptr<ISoundOutput> output)
{
    // Closing comes first, so even a call refused for its arguments leaves the library closed.
    Close();
    if (!output || mixRate < ISoundDecoder::kMinRate || mixRate > ISoundDecoder::kMaxRate)
        return false;
    std::lock_guard<std::mutex> lock(m_StateLock);
    {
        // The mix lock is taken inside the state lock here; code that took them the other way
        // round could deadlock with this.
        std::lock_guard<std::mutex> mixLock(m_MixLock);
        m_Channels.assign(static_cast<size_t>(std::clamp(maxChannels, 1, kMaxChannels)), CChannel());
        m_Accumulator.assign(2 * kMixBlock, 0);
    }
    {
        std::lock_guard<std::mutex> spectrumLock(m_SpectrumLock);
        m_History.fill(0.0f);
        m_HistoryAt = 0;
        // Makes the next GetSpectrum analyse the cleared history instead of giving out values from
        // before.
        ++m_HistoryVersion;
    }
    m_MasterVolume.store(kMaxVolume, std::memory_order_relaxed);
    m_MixRate = mixRate;
    m_DecodeThreads = output->IsThreaded();
    CSoundOutputFormat format;
    format.rate = mixRate;
    format.bufferMs = m_BufferMs;
    if (!output->Open(format, this))
        return false;
    m_Output = std::move(output);
    // Set last, once the output is open and stored, so whoever sees the library started also sees
    // its settings.
    m_Started.store(true, std::memory_order_release);
    return true;
}

void CSoundLibrary::Close()
{
    std::shared_ptr<ISoundOutput> output;
    {
        std::lock_guard<std::mutex> lock(m_StateLock);
        // Cleared before the map is emptied below: an OpenStream still under way either got its
        // stream into the map in time to be swept up here, or finds the flag down under the mix
        // lock and gives its stream up.
        m_Started.store(false, std::memory_order_release);
        output = std::move(m_Output);
    }
    // No mix runs once the output is closed.
    if (output)
        output->Close();
    std::map<CSoundLibraryStream*, std::shared_ptr<CSoundLibraryStream>> streams;
    {
        std::lock_guard<std::mutex> lock(m_MixLock);
        streams.swap(m_Streams);
        for (CChannel& channel : m_Channels)
            FreeChannel(channel);
    }
    // Outside the mix lock, since shutting a stream down may have to wait for a read. Taking the
    // end lock afterwards waits for an end callback still running.
    for (auto& entry : streams)
        entry.second->Shutdown();
    std::lock_guard<std::mutex> endLock(m_EndLock);
}

namespace {

CString& OpenFailure()
{
    // One text per thread, so streams opened on two threads at once do not overwrite each other's
    // reason.
    thread_local CString failure;
    return failure;
}

}  // namespace

CString CSoundLibrary::GetOpenFailure()
{
    return OpenFailure();
}

CSoundLibraryStream* CSoundLibrary::OpenStream(const void* name, uint32_t mode, int32_t /*offset*/, int32_t /*length*/)
{
    OpenFailure() = CString();
    CSoundFileCallbacks callbacks;
    int32_t mixRate = 0;
    int32_t bufferFrames = 0;
    {
        std::lock_guard<std::mutex> lock(m_StateLock);
        if (!IsStarted() || !m_Callbacks.IsComplete())
            return nullptr;
        // Copied so that the file functions can be called without the lock, however long they
        // block.
        callbacks = m_Callbacks;
        mixRate = m_MixRate;
        // Multiplied in 64 bits so that the product cannot overflow before the division: 1000 ms
        // at 44100 gives 44100 frames.
        bufferFrames = static_cast<int32_t>(int64_t{m_StreamBufferMs} * mixRate / 1000);
    }
    const SoundFileHandle handle = callbacks.open(name);
    auto reader = std::make_unique<CSoundFileReader>(callbacks, handle);
    std::unique_ptr<ISoundDecoder> decoder;
    try {
        decoder = OpenStreamDecoder(*reader, &OpenFailure());
    } catch (...) {
        // A decoder that throws is treated like one that does not fit, so the handle is still
        // closed below.
        decoder.reset();
        OpenFailure() = MediaReasonOfCurrentFailure();
    }
    // No stream exists yet to look after the handle, so it is closed here.
    if (!decoder) {
        callbacks.close(handle);
        return nullptr;
    }
    const bool loop = (mode & kSoundModeLoopNormal) != 0;
    auto stream = std::make_shared<CSoundLibraryStream>(callbacks, std::move(reader), std::move(decoder), mixRate, loop,
                                                        bufferFrames);
    {
        std::lock_guard<std::mutex> lock(m_MixLock);
        if (IsStarted()) {
            m_Streams[stream.get()] = stream;
            return stream.get();
        }
    }
    // The library closed meanwhile.
    stream->Shutdown();
    return nullptr;
}

// The pointer is only compared with the map's keys, not followed, so one that was already closed
// gives null. When two threads close the same stream, just one of them gets it.
std::shared_ptr<CSoundLibraryStream> CSoundLibrary::TakeStream(CSoundLibraryStream* stream)
{
    std::lock_guard<std::mutex> lock(m_MixLock);
    auto found = m_Streams.find(stream);
    if (found == m_Streams.end())
        return nullptr;
    std::shared_ptr<CSoundLibraryStream> owned = std::move(found->second);
    m_Streams.erase(found);
    for (CChannel& channel : m_Channels) {
        if (channel.stream == owned)
            FreeChannel(channel);
    }
    return owned;
}

void CSoundLibrary::CloseStream(CSoundLibraryStream* stream)
{
    std::shared_ptr<CSoundLibraryStream> owned = TakeStream(stream);
    if (!owned)
        return;
    // Shut down before the end lock is taken: Mix tests IsClosed under that lock, so a call not
    // yet begun is dropped and one already begun is waited for.
    owned->Shutdown();
    // An end call being told for it finishes before the close returns.
    std::lock_guard<std::mutex> endLock(m_EndLock);
}

// Only null is caught here and in the three functions below; the pointer is used without a look in
// the map, so the stream must still be open.
bool CSoundLibrary::SetStreamPosition(CSoundLibraryStream* stream, uint32_t milliseconds)
{
    if (!stream)
        return false;
    stream->RequestSeek(milliseconds);
    return true;
}

int32_t CSoundLibrary::GetStreamPosition(CSoundLibraryStream* stream)
{
    return stream ? stream->GetPositionMs() : 0;
}

int32_t CSoundLibrary::GetStreamLength(CSoundLibraryStream* stream)
{
    return stream ? stream->GetLengthMs() : 0;
}

bool CSoundLibrary::SetEndCallback(CSoundLibraryStream* stream, SoundEndCallback callback, intptr_t userValue)
{
    if (!stream)
        return false;
    stream->SetEndCallback(callback, userValue);
    return true;
}

// The result points into m_Channels and is good only while the caller keeps the mix lock.
CSoundLibrary::CChannel* CSoundLibrary::FindChannel(int32_t handle)
{
    if (handle < 0)
        return nullptr;
    const auto index = static_cast<size_t>(handle & ((1 << kHandleIndexBits) - 1));
    if (index >= m_Channels.size())
        return nullptr;
    CChannel& channel = m_Channels[index];
    // The generation tells an old handle from the present one: once channel 3 has moved on from
    // generation 5, handle 1283 no longer matches.
    if (IsFree(channel) || channel.generation != (handle >> kHandleIndexBits))
        return nullptr;
    return &channel;
}

void CSoundLibrary::FreeChannel(CChannel& channel)
{
    if (IsFree(channel))
        return;
    channel.stream.reset();
    channel.pcm.reset();
    // Moved on at freeing, so the handles given out for this use stop matching at once.
    channel.generation = (channel.generation + 1) & kGenerationMask;
}

int32_t CSoundLibrary::TakeChannel(size_t index)
{
    CChannel& channel = m_Channels[index];
    FreeChannel(channel);
    // Never 0, even after wrapping round, so a bare index such as 3 is not taken for the handle of
    // a channel in use. The paused flag is left to the caller.
    channel.generation = std::max(1, (channel.generation + 1) & kGenerationMask);
    channel.volume = kMaxVolume;
    channel.pan = 127;
    return static_cast<int32_t>(index) | (channel.generation << kHandleIndexBits);
}

// Works in two turns under the mix lock, because the stream is rearmed between them without it.
// The share taken in the first turn keeps the stream alive, and the second looks it up again in
// case it was closed meanwhile.
int32_t CSoundLibrary::PlayStream(int32_t channelHandle, CSoundLibraryStream* stream, void* effectUnit, bool paused)
{
    if (!stream || effectUnit)
        return -1;
    std::shared_ptr<CSoundLibraryStream> owned;
    {
        std::lock_guard<std::mutex> lock(m_MixLock);
        auto found = m_Streams.find(stream);
        if (found == m_Streams.end())
            return -1;
        owned = found->second;
    }
    // Before it is on a channel, so the mix sees a stream that may end again.
    owned->RearmEnd();
    int32_t handle = -1;
    {
        std::lock_guard<std::mutex> lock(m_MixLock);
        if (m_Streams.find(stream) == m_Streams.end())
            return -1;
        // Done before a channel is chosen, so the stream's own former channel counts as free and a
        // replay succeeds even when all others are busy. If no channel is found after this, the
        // stream is left stopped.
        for (CChannel& channel : m_Channels) {
            if (channel.stream == owned)
                FreeChannel(channel);
        }
        size_t index = m_Channels.size();
        if (channelHandle == kSoundFreeChannel) {
            for (size_t i = 0; i < m_Channels.size() && index == m_Channels.size(); ++i) {
                if (IsFree(m_Channels[i]))
                    index = i;
            }
        } else if (channelHandle >= 0) {
            // Only the index bits count, so a bare index or an old handle will do: 3 and 1283 both
            // mean channel 3. Whatever plays there is replaced.
            index = static_cast<size_t>(channelHandle & ((1 << kHandleIndexBits) - 1));
        }
        if (index >= m_Channels.size())
            return -1;
        handle = TakeChannel(index);
        m_Channels[index].stream = owned;
        m_Channels[index].paused = paused;
    }
    bool threads = false;
    {
        std::lock_guard<std::mutex> lock(m_StateLock);
        threads = m_DecodeThreads;
    }
    if (threads)
        owned->StartThread();
    return handle;
}

int32_t CSoundLibrary::PlayPcm(std::shared_ptr<CSoundPcmChannel> pcm, bool paused)
{
    if (!pcm || !IsStarted())
        return -1;
    std::lock_guard<std::mutex> lock(m_MixLock);
    for (size_t i = 0; i < m_Channels.size(); ++i) {
        if (IsFree(m_Channels[i])) {
            const int32_t handle = TakeChannel(i);
            m_Channels[i].pcm = std::move(pcm);
            m_Channels[i].paused = paused;
            return handle;
        }
    }
    return -1;
}

int32_t CSoundLibrary::GetMixRate()
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    // The rate outlives Close in its member, hence the test.
    return IsStarted() ? m_MixRate : 0;
}

bool CSoundLibrary::StopSound(int32_t handle)
{
    std::lock_guard<std::mutex> lock(m_MixLock);
    CChannel* channel = FindChannel(handle);
    if (!channel)
        return false;
    FreeChannel(*channel);
    return true;
}

bool CSoundLibrary::SetPaused(int32_t handle, bool paused)
{
    std::lock_guard<std::mutex> lock(m_MixLock);
    CChannel* channel = FindChannel(handle);
    if (!channel)
        return false;
    channel->paused = paused;
    return true;
}

bool CSoundLibrary::GetPaused(int32_t handle)
{
    std::lock_guard<std::mutex> lock(m_MixLock);
    CChannel* channel = FindChannel(handle);
    return channel && channel->paused;
}

// A paused channel counts as playing, since it still holds its stream or samples.
bool CSoundLibrary::IsPlaying(int32_t handle)
{
    std::lock_guard<std::mutex> lock(m_MixLock);
    return FindChannel(handle) != nullptr;
}

bool CSoundLibrary::SetVolume(int32_t handle, int32_t volume)
{
    std::lock_guard<std::mutex> lock(m_MixLock);
    CChannel* channel = FindChannel(handle);
    if (!channel)
        return false;
    channel->volume = std::clamp(volume, 0, kMaxVolume);
    return true;
}

// Takes 0 to 255 with 127 as the centre, the value a new channel starts with.
bool CSoundLibrary::SetPan(int32_t handle, int32_t pan)
{
    std::lock_guard<std::mutex> lock(m_MixLock);
    CChannel* channel = FindChannel(handle);
    if (!channel)
        return false;
    channel->pan = std::clamp(pan, 0, 255);
    return true;
}

int32_t CSoundLibrary::GetVolume(int32_t handle)
{
    std::lock_guard<std::mutex> lock(m_MixLock);
    CChannel* channel = FindChannel(handle);
    return channel ? channel->volume : 0;
}

int32_t CSoundLibrary::GetPan(int32_t handle)
{
    std::lock_guard<std::mutex> lock(m_MixLock);
    CChannel* channel = FindChannel(handle);
    return channel ? channel->pan : 0;
}

// Needs no lock: each block reads the value once, so a change takes hold from the next block on.
void CSoundLibrary::SetMasterVolume(int32_t volume)
{
    m_MasterVolume.store(std::clamp(volume, 0, kMaxVolume), std::memory_order_relaxed);
}

void CSoundLibrary::Prepare(int32_t frames)
{
    // Shares are collected under the lock and used after it, so preparing a stream does not hold
    // up other calls, and one closed meanwhile stays alive until this is done.
    std::vector<std::shared_ptr<CSoundLibraryStream>> playing;
    {
        std::lock_guard<std::mutex> lock(m_MixLock);
        for (const CChannel& channel : m_Channels) {
            if (channel.stream && !channel.paused)
                playing.push_back(channel.stream);
        }
    }
    for (const auto& stream : playing)
        stream->PrepareFor(frames);
}

// Cuts the request into blocks of at most kMixBlock frames, 2500 becoming 1024, 1024 and 452.
// Streams that end are gathered over all blocks and their callbacks made last, without the mix
// lock, so a callback can start or change channels.
void CSoundLibrary::Mix(int16_t* out, int32_t frames)
{
    std::vector<CEndCall> ended;
    for (int32_t done = 0; done < frames;) {
        const int32_t count = std::min(kMixBlock, frames - done);
        MixBlock(out + 2 * done, count, ended);
        done += count;
    }
    if (ended.empty())
        return;
    std::lock_guard<std::mutex> endLock(m_EndLock);
    for (const CEndCall& call : ended) {
        if (call.notice.callback && !call.stream->IsClosed())
            call.notice.callback(call.stream.get(), nullptr, 0, call.notice.userValue);
    }
}

void CSoundLibrary::MixBlock(int16_t* out, int32_t frames, std::vector<CEndCall>& ended)
{
    {
        std::lock_guard<std::mutex> lock(m_MixLock);
        // Init already made room for kMixBlock frames, the most Mix passes, so this normally
        // allocates nothing.
        if (m_Accumulator.size() < static_cast<size_t>(2 * frames))
            m_Accumulator.resize(static_cast<size_t>(2 * frames));
        // Channels are summed in 32 bits, so a sum may pass the 16-bit range until ClampSamples
        // brings it back at the end.
        int32_t* acc = m_Accumulator.data();
        std::fill_n(acc, 2 * frames, 0);
        const int32_t master = GetMasterVolume();
        for (CChannel& channel : m_Channels) {
            if (IsFree(channel) || channel.paused)
                continue;
            const CChannelGains gains = ComputeChannelGains(channel.volume, channel.pan, master);
            if (channel.pcm) {
                channel.pcm->MixInto(acc, frames, gains);
                continue;
            }
            CSoundLibraryStream::CEndNotice notice;
            channel.stream->MixInto(acc, frames, gains, notice);
            if (notice.ended) {
                // Takes its own share before the channel lets go, so the stream lives until its
                // callback has been made. It also stays in the map and can be played again.
                ended.push_back({channel.stream, notice});
                FreeChannel(channel);
            }
        }
        ClampSamples(acc, out, 2 * frames);
    }
    if (IsSpectrumActive())
        RecordForSpectrum(out, frames);
}

void CSoundLibrary::RecordForSpectrum(const int16_t* out, int32_t frames)
{
    std::lock_guard<std::mutex> lock(m_SpectrumLock);
    for (int32_t i = 0; i < frames; ++i) {
        // The mean of left and right, scaled to -1..1: 16384 on both sides gives 32768 / 65536 =
        // 0.5.
        m_History[static_cast<size_t>(m_HistoryAt)] = static_cast<float>(out[2 * i] + out[2 * i + 1]) / 65536.0f;
        m_HistoryAt = (m_HistoryAt + 1) % kSpectrumWindow;
    }
    ++m_HistoryVersion;
}

bool CSoundLibrary::SetSpectrumActive(bool active)
{
    if (!HasSpectrumUnit())
        return false;
    m_SpectrumActive.store(active, std::memory_order_release);
    return true;
}

// Holds the spectrum lock during the analysis, so a block being recorded waits for it. While the
// unit is inactive the history stands still and the same values come back.
bool CSoundLibrary::GetSpectrum(CSpectrumValues& values)
{
    if (!HasSpectrumUnit())
        return false;
    std::lock_guard<std::mutex> lock(m_SpectrumLock);
    // Analysed once per mixed block, however often it is asked.
    if (m_SpectrumVersion != m_HistoryVersion) {
        std::array<float, kSpectrumWindow> window;
        // m_HistoryAt is where the next sample goes and so holds the oldest one; reading from
        // there round the ring gives the window in time order.
        for (int32_t i = 0; i < kSpectrumWindow; ++i)
            window[static_cast<size_t>(i)] = m_History[static_cast<size_t>((m_HistoryAt + i) % kSpectrumWindow)];
        ComputeSpectrum(window, m_Spectrum);
        m_SpectrumVersion = m_HistoryVersion;
    }
    values = m_Spectrum;
    return true;
}
