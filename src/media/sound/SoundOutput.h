// Where the sound library's mix goes. The library opens the output when it
// starts and closes it when it stops; the output asks it for the mix.
//
// An output with a thread of its own (a sound card) calls Mix from that
// thread, and the library decodes ahead on threads of its own, so Mix never
// waits for a source. An output without a thread (tests, headless runs) is
// driven by its user: each pump calls Prepare and then Mix for the same
// frames, on the pumping thread, and the library starts no thread at all.
//
// The process entry installs the platform's output once (SetSoundOutput),
// before anything can start the library. A library started while none was
// installed stays closed, its streams silent, until the next sound system is
// made with an output installed (CSoundSystem).
#pragma once

#include <cstdint>
#include <memory>

struct CSoundOutputFormat {
    int32_t rate = 44100;    // frames per second
    int32_t channels = 2;    // interleaved, signed 16-bit native-endian samples
    int32_t bufferMs = 200;  // how much the device may hold at once (a hint)
};

class ISoundMixSource {
public:
    virtual ~ISoundMixSource() = default;
    // Decodes on the caller's thread whatever the next Mix of frames needs.
    // Only outputs without a thread call it.
    virtual void Prepare(int32_t frames) = 0;
    // Writes frames interleaved frames of the mix; never waits for a source.
    virtual void Mix(int16_t* out, int32_t frames) = 0;
};

class ISoundOutput {
public:
    virtual ~ISoundOutput() = default;
    // Starts asking the source for the mix. False when the device cannot be
    // had; the output is then closed.
    virtual bool Open(const CSoundOutputFormat& format, ISoundMixSource* source) = 0;
    // Stops; when it returns, the source is not called any more.
    virtual void Close() = 0;
    // True when the output calls Mix from a thread of its own.
    virtual bool IsThreaded() const = 0;
};

// Installs the output the sound library opens when it next starts (null
// removes it); callable from any thread.
void SetSoundOutput(std::shared_ptr<ISoundOutput> output);
std::shared_ptr<ISoundOutput> GetSoundOutput();
