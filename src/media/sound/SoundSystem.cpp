#include "media/sound/SoundSystem.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/errors/ZVException.h"
#include "media/sound/SoundConversions.h"
#include "media/sound/SoundLibrary.h"
#include "media/sound/SoundOutput.h"
#include "media/sound/SoundStream.h"

namespace {

// A table entry: the stream and how many callers are inside it now.
struct CStreamSlot {
    std::unique_ptr<CSoundStream> stream;
    int32_t users = 0;
    std::atomic<bool> refused{false};  // its bytes did not decode
};

using CSlotHandle = std::shared_ptr<CStreamSlot>;

// What every player of the process shares.
struct CSharedSoundState {
    std::mutex instanceLock;  // taken before the table lock, never after
    int32_t instances = 0;

    std::mutex tableLock;
    std::condition_variable released;
    std::map<int32_t, CSlotHandle> table;

    std::atomic<bool> spectrumOn{false};

    // The output the library was last started on (under the instance lock):
    // a library started before the platform installed its output takes the
    // output with the next sound system made.
    std::shared_ptr<ISoundOutput> triedOutput;
};

CSharedSoundState& Shared()
{
    static CSharedSoundState state;
    return state;
}

CSoundLibrary& Library()
{
    return CSoundLibrary::GetProcessLibrary();
}

// Holds one stream of the table for a call; the stream is not deleted while
// any is held.
class CStreamUse {
public:
    explicit CStreamUse(int32_t id)
    {
        CSharedSoundState& shared = Shared();
        std::lock_guard<std::mutex> lock(shared.tableLock);
        auto found = shared.table.find(id);
        if (found != shared.table.end()) {
            m_Slot = found->second;
            ++m_Slot->users;
        }
    }
    explicit CStreamUse(CSlotHandle slot) : m_Slot(std::move(slot)) {}
    ~CStreamUse()
    {
        if (!m_Slot)
            return;
        CSharedSoundState& shared = Shared();
        std::lock_guard<std::mutex> lock(shared.tableLock);
        if (--m_Slot->users == 0)
            shared.released.notify_all();
    }
    CStreamUse(const CStreamUse&) = delete;
    CStreamUse& operator=(const CStreamUse&) = delete;
    CStreamUse(CStreamUse&& other) noexcept : m_Slot(std::move(other.m_Slot)) {}

    explicit operator bool() const { return m_Slot != nullptr; }
    CSoundStream* operator->() const { return m_Slot->stream.get(); }

private:
    CSlotHandle m_Slot;
};

// Every stream of the table in ascending id order, each held.
std::vector<CStreamUse> UseAll()
{
    CSharedSoundState& shared = Shared();
    std::vector<CStreamUse> uses;
    std::lock_guard<std::mutex> lock(shared.tableLock);
    uses.reserve(shared.table.size());
    for (auto& entry : shared.table) {
        ++entry.second->users;
        uses.emplace_back(entry.second);
    }
    return uses;
}

// Starts the library on the installed output (instance lock held); one that
// cannot be had leaves the library closed and every stream silent.
void StartLibrary(CSharedSoundState& shared)
{
    CSoundLibrary& library = Library();
    library.SetBufferSize(200);
    shared.triedOutput = GetSoundOutput();
    library.Init(44100, CSoundLibrary::kMaxChannels, 2, shared.triedOutput);
    CSoundFileCallbacks callbacks;
    callbacks.open = SoundFileOpen;
    callbacks.close = SoundFileClose;
    callbacks.read = SoundFileRead;
    callbacks.seek = SoundFileSeek;
    callbacks.tell = SoundFileTell;
    library.SetFileCallbacks(callbacks);
}

// Waits (table lock held by the caller's guard) until nobody uses the slot.
void WaitUntilUnused(std::unique_lock<std::mutex>& lock, const CSlotHandle& slot)
{
    Shared().released.wait(lock, [&slot] { return slot->users == 0; });
}

}  // namespace

CSoundSystem::CSoundSystem()
{
    CSharedSoundState& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.instanceLock);
    if (shared.instances == 0)
        CSoundSystem::Initialize();
    else if (!Library().IsStarted() && GetSoundOutput() != shared.triedOutput)
        StartLibrary(shared);
    ++shared.instances;
}

CSoundSystem::~CSoundSystem()
{
    CSharedSoundState& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.instanceLock);
    if (shared.instances-- == 1) {
        CSoundSystem::CloseAllStreams();
        Library().Close();
    }
}

int32_t CSoundSystem::GetInstanceCount()
{
    CSharedSoundState& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.instanceLock);
    return shared.instances;
}

void CSoundSystem::Initialize()
{
    CloseAllStreams();
    CSoundLibrary& library = Library();
    library.Close();
    if (library.GetVersion() < kMinimumLibraryVersion)
        ZV_THROW(kErrorGeneric, "sound library too old");
    StartLibrary(Shared());
}

void CSoundSystem::CreateStream(CInputStream* source, int32_t id, bool loop, float cue, float volume, float pan)
{
    CSharedSoundState& shared = Shared();
    auto slot = std::make_shared<CStreamSlot>();
    {
        std::lock_guard<std::mutex> lock(shared.tableLock);
        if (shared.table.count(id) != 0)
            return;
        // In the table before the open: the library reads through the callbacks, which find it by id.
        slot->stream = std::make_unique<CSoundStream>(source, id, loop, cue);
        slot->users = 1;
        shared.table.emplace(id, slot);
    }
    CStreamUse use(slot);
    use->Open(volume, pan);
    if (CSoundLibraryStream* handle = use->GetStreamHandle()) {
        Library().SetEndCallback(handle, SoundStreamEndCallback, id);
    } else if (id != kProbeStreamId) {
        // The bytes that did not decode; a measure's probe is not a play.
        const CString why = CSoundLibrary::GetOpenFailure();
        const CString path = source ? source->GetPath() : CString();
        slot->refused.store(!why.IsEmpty(), std::memory_order_release);
        if (!why.IsEmpty())
            LogMediaFailure(LOG_SCENE, u"CSoundSystem::CreateStream",
                            path.IsEmpty() ? CString::Formatted(u"sound stream %ld", id) : path, why);
    }
}

void CSoundSystem::CloseStream(int32_t id)
{
    CSharedSoundState& shared = Shared();
    CSlotHandle slot;
    {
        std::unique_lock<std::mutex> lock(shared.tableLock);
        auto found = shared.table.find(id);
        if (found == shared.table.end())
            return;
        slot = std::move(found->second);
        shared.table.erase(found);
        WaitUntilUnused(lock, slot);
    }
    // Stops the channel and closes the library stream, which waits for its reads.
    slot->stream.reset();
}

void CSoundSystem::CloseAllStreams()
{
    CSharedSoundState& shared = Shared();
    std::map<int32_t, CSlotHandle> closing;
    {
        std::unique_lock<std::mutex> lock(shared.tableLock);
        closing.swap(shared.table);
        for (auto& entry : closing)
            WaitUntilUnused(lock, entry.second);
    }
    for (auto& entry : closing)
        entry.second->stream.reset();
}

void CSoundSystem::Play(int32_t id)
{
    if (CStreamUse use(id); use)
        use->Play();
}

void CSoundSystem::PlayAll()
{
    for (CStreamUse& use : UseAll())
        use->Play();
}

void CSoundSystem::Pause(int32_t id, bool paused)
{
    if (CStreamUse use(id); use)
        use->Pause(paused);
}

void CSoundSystem::PauseAll(bool paused)
{
    for (CStreamUse& use : UseAll())
        use->Pause(paused);
}

void CSoundSystem::Stop(int32_t id)
{
    if (CStreamUse use(id); use)
        use->Stop();
}

void CSoundSystem::StopAll()
{
    for (CStreamUse& use : UseAll())
        use->Stop();
}

void CSoundSystem::SetTime(int32_t id, float seconds)
{
    if (CStreamUse use(id); use)
        use->SetTime(seconds);
}

void CSoundSystem::SetVolume(int32_t id, float volume)
{
    if (CStreamUse use(id); use)
        use->SetVolume(volume);
}

void CSoundSystem::SetVolumeAll(float volume)
{
    for (CStreamUse& use : UseAll())
        use->SetVolume(volume);
}

void CSoundSystem::SetPan(int32_t id, float pan)
{
    if (CStreamUse use(id); use)
        use->SetPan(pan);
}

void CSoundSystem::SetPanAll(float pan)
{
    for (CStreamUse& use : UseAll())
        use->SetPan(pan);
}

void CSoundSystem::SetMasterVolume(float volume)
{
    Library().SetMasterVolume(SoundVolumeToLibrary(volume));
}

bool CSoundSystem::IsEnded(int32_t id)
{
    CStreamUse use(id);
    return use && use->IsEnded();
}

bool CSoundSystem::HasFailed(int32_t id)
{
    CSharedSoundState& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.tableLock);
    auto found = shared.table.find(id);
    return found != shared.table.end() && found->second->refused.load(std::memory_order_acquire);
}

int32_t CSoundSystem::GetLength(int32_t id)
{
    CStreamUse use(id);
    return use ? use->GetLength() : 0;
}

int32_t CSoundSystem::GetPosition(int32_t id)
{
    CStreamUse use(id);
    if (!use || !use->GetStreamHandle())
        return 0;
    return Library().GetStreamPosition(use->GetStreamHandle());
}

float CSoundSystem::GetSpectrumValue(int32_t index)
{
    CSoundLibrary& library = Library();
    CSharedSoundState& shared = Shared();
    if (!shared.spectrumOn.load(std::memory_order_acquire) && library.HasSpectrumUnit()) {
        library.SetSpectrumActive(true);
        shared.spectrumOn.store(true, std::memory_order_release);
    }
    CSpectrumValues values;
    if (!library.GetSpectrum(values))
        return 0.0f;
    if (index < 0 || index >= kSpectrumValues)
        index = 0;
    return values[static_cast<size_t>(index)];
}

SoundFileHandle SoundFileOpen(const void* name)
{
    return *static_cast<const int32_t*>(name);
}

void SoundFileClose(SoundFileHandle handle)
{
    if (CStreamUse use(handle); use)
        use->OnFileClose();
}

// The callbacks run inside the decoders' C libraries: nothing may be thrown
// through them, so a failing source reads as the end of its bytes.
int32_t SoundFileRead(void* buffer, int32_t size, SoundFileHandle handle)
{
    CStreamUse use(handle);
    if (!use)
        return 0;
    try {
        const int32_t read = use->Read(buffer, size);
        return read > 0 && read <= size ? read : 0;
    } catch (...) {
        return 0;
    }
}

int32_t SoundFileSeek(SoundFileHandle handle, int32_t position, int8_t mode)
{
    CStreamUse use(handle);
    if (!use)
        return 0;
    try {
        return use->Seek(position, mode);
    } catch (...) {
        return -1;
    }
}

int32_t SoundFileTell(SoundFileHandle handle)
{
    CStreamUse use(handle);
    if (!use)
        return 0;
    try {
        return use->Tell();
    } catch (...) {
        return -1;
    }
}

bool SoundStreamEndCallback(CSoundLibraryStream* /*stream*/, void* /*buffer*/, int32_t /*length*/, intptr_t userValue)
{
    if (CStreamUse use(static_cast<int32_t>(userValue)); use)
        use->OnEnd();
    return false;
}
