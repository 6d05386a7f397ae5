#include "platform/SdlSoundOutput.h"

#include <SDL.h>

#include <mutex>

namespace {

class CSdlSoundOutput : public ISoundOutput {
public:
    ~CSdlSoundOutput() override { Close(); }

    bool Open(const CSoundOutputFormat& format, ISoundMixSource* source) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        CloseLocked();
        if (!source || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        SDL_AudioSpec wanted = {};
        wanted.freq = format.rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = static_cast<Uint8>(format.channels);
        wanted.samples = DeviceFrames(format);
        wanted.callback = &CSdlSoundOutput::Callback;
        wanted.userdata = source;
        // SDL converts to whatever the device takes.
        m_Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (m_Device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        SDL_PauseAudioDevice(m_Device, 0);
        return true;
    }

    void Close() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        CloseLocked();
    }

    bool IsThreaded() const override { return true; }

private:
    // The largest power of two within the buffer time, as SDL prefers.
    static Uint16 DeviceFrames(const CSoundOutputFormat& format)
    {
        const int64_t frames = int64_t{format.rate} * format.bufferMs / 1000;
        Uint16 size = 256;
        while (size < 16384 && size * 2 <= frames)
            size = static_cast<Uint16>(size * 2);
        return size;
    }

    static void SDLCALL Callback(void* userdata, Uint8* stream, int length)
    {
        auto* source = static_cast<ISoundMixSource*>(userdata);
        // Two bytes a sample; the stereo layout was asked for at open.
        source->Mix(reinterpret_cast<int16_t*>(stream), length / 4);
    }

    void CloseLocked()
    {
        if (m_Device == 0)
            return;
        // Returns once the callback has finished for good.
        SDL_CloseAudioDevice(m_Device);
        m_Device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::mutex m_Lock;
    SDL_AudioDeviceID m_Device = 0;
};

}  // namespace

std::shared_ptr<ISoundOutput> CreateSdlSoundOutput()
{
    return std::make_shared<CSdlSoundOutput>();
}
