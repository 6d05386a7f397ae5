#include "platform/SdlSoundOutput.h"

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/errors/Log.h"
#include "platform/SharedLibraries.h"

namespace {

// SDL is opened when the first sound plays, not with the program: a start
// that plays none does without it and the libraries it brings.
struct CSdlFunctions {
    decltype(&::SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&::SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&::SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
    decltype(&::SDL_CloseAudioDevice) closeAudioDevice = nullptr;
    decltype(&::SDL_GetError) getError = nullptr;
};

// Null when the library or one of its functions is missing.
const CSdlFunctions* Sdl()
{
    static const CSdlFunctions* const functions = []() -> const CSdlFunctions* {
        static const char* const kLibrary[] = {"libSDL2-2.0.so.0"};
        const std::vector<void*> libraries = OpenSharedLibraries(kLibrary);
        if (libraries.empty())
            return nullptr;
        static CSdlFunctions found;
        auto find = [&libraries](auto& function, const char* name) {
            return FindSharedFunction(libraries, name, function);
        };
        const bool all = find(found.initSubSystem, "SDL_InitSubSystem") &&
                         find(found.quitSubSystem, "SDL_QuitSubSystem") &&
                         find(found.openAudioDevice, "SDL_OpenAudioDevice") &&
                         find(found.pauseAudioDevice, "SDL_PauseAudioDevice") &&
                         find(found.closeAudioDevice, "SDL_CloseAudioDevice") && find(found.getError, "SDL_GetError");
        return all ? &found : nullptr;
    }();
    return functions;
}

// A machine without a usable sound device plays presentations silently; the
// log says why, once for the run rather than at every player made.
void LogNoDevice(const std::string& reason)
{
    static std::atomic<bool> said{false};
    if (said.exchange(true))
        return;
    ZV_LOG(LOG_ALWAYS, u"SOUND: No sound device could be opened (%S); presentations play without sound.",
           reason.c_str());
}

class CSdlSoundOutput : public ISoundOutput {
public:
    ~CSdlSoundOutput() override { Close(); }

    bool Open(const CSoundOutputFormat& format, ISoundMixSource* source) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        CloseLocked();
        if (!source)
            return false;
        const CSdlFunctions* sdl = Sdl();
        if (sdl == nullptr) {
            LogNoDevice("the SDL2 library libSDL2-2.0.so.0 is missing");
            return false;
        }
        if (sdl->initSubSystem(SDL_INIT_AUDIO) != 0) {
            LogNoDevice(sdl->getError());
            return false;
        }
        SDL_AudioSpec wanted = {};
        wanted.freq = format.rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = static_cast<Uint8>(format.channels);
        wanted.samples = DeviceFrames(format);
        wanted.callback = &CSdlSoundOutput::Callback;
        wanted.userdata = source;
        // SDL converts to whatever the device takes.
        m_Device = sdl->openAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (m_Device == 0) {
            LogNoDevice(sdl->getError());
            sdl->quitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        sdl->pauseAudioDevice(m_Device, 0);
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
        // Returns once the callback has finished for good. A device was
        // opened, so SDL is there.
        const CSdlFunctions* sdl = Sdl();
        sdl->closeAudioDevice(m_Device);
        m_Device = 0;
        sdl->quitSubSystem(SDL_INIT_AUDIO);
    }

    std::mutex m_Lock;
    SDL_AudioDeviceID m_Device = 0;
};

}  // namespace

std::shared_ptr<ISoundOutput> CreateSdlSoundOutput()
{
    return std::make_shared<CSdlSoundOutput>();
}
