// Bytes looked at through the same decoders the library plays them with,
// before anyone plays them: the callbacks read a caller's bytes, which the
// calling thread names (the decoders call back on it, synchronously).
#include <algorithm>
#include <utility>

#include "media/sound/decoders/SoundDecoder.h"

namespace {

struct CProbeView {
    const CSoundByteReader* read = nullptr;
    int32_t count = 0;
    bool whole = false;
    int32_t position = 0;
    bool reachedEnd = false;  // a read wanted bytes past those there are
};

thread_local CProbeView* t_View = nullptr;

SoundFileHandle ProbeOpen(const void* /*name*/)
{
    return 0;
}

void ProbeClose(SoundFileHandle /*handle*/) {}

int32_t ProbeRead(void* buffer, int32_t size, SoundFileHandle /*handle*/)
{
    CProbeView& view = *t_View;
    const int32_t count = std::clamp(view.count - view.position, 0, std::max(size, 0));
    if (count < size)
        view.reachedEnd = true;
    if (count == 0 || !(*view.read)(view.position, buffer, count))
        return 0;
    view.position += count;
    return count;
}

// Like a download under way when the bytes are not whole: no end to seek from.
int32_t ProbeSeek(SoundFileHandle /*handle*/, int32_t position, int8_t mode)
{
    CProbeView& view = *t_View;
    int64_t target = position;
    if (mode == kSoundSeekCurrent)
        target += view.position;
    else if (mode == kSoundSeekEnd) {
        if (!view.whole)
            return -1;
        target += view.count;
    }
    if (target < 0 || target > view.count)
        return -1;
    view.position = static_cast<int32_t>(target);
    return 0;
}

int32_t ProbeTell(SoundFileHandle /*handle*/)
{
    return t_View->position;
}

}  // namespace

ESoundProbe ProbeSoundBytes(const CSoundByteReader& read, int32_t count, bool whole, CString* why)
{
    CProbeView view;
    view.read = &read;
    view.count = std::max(count, 0);
    view.whole = whole;
    CProbeView* outer = std::exchange(t_View, &view);
    CSoundFileCallbacks callbacks;
    callbacks.open = ProbeOpen;
    callbacks.close = ProbeClose;
    callbacks.read = ProbeRead;
    callbacks.seek = ProbeSeek;
    callbacks.tell = ProbeTell;
    ESoundProbe verdict = ESoundProbe::kDecodes;
    try {
        CSoundFileReader reader(callbacks, 0);
        CString reason;
        if (!OpenStreamDecoder(reader, &reason)) {
            verdict = !whole && view.reachedEnd ? ESoundProbe::kNeedsMore : ESoundProbe::kDoesNotDecode;
            if (why)
                *why = reason;
        }
    } catch (...) {
        verdict = ESoundProbe::kDoesNotDecode;
    }
    t_View = outer;
    return verdict;
}
