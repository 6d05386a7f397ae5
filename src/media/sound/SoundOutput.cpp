/*
 * Keeps the process's one sound output under a lock; callers get their own shared reference, so
 * replacing it leaves theirs alive.
 */
#include "media/sound/SoundOutput.h"

#include <mutex>

namespace {

std::mutex g_OutputLock;
std::shared_ptr<ISoundOutput> g_Output;

}  // namespace

void SetSoundOutput(std::shared_ptr<ISoundOutput> output)
{
    std::lock_guard<std::mutex> lock(g_OutputLock);
    g_Output = std::move(output);
}

std::shared_ptr<ISoundOutput> GetSoundOutput()
{
    std::lock_guard<std::mutex> lock(g_OutputLock);
    return g_Output;
}
