/*
 * Lets script contexts start from self-hosted code that was compiled earlier, by another context
 * of this process or by an earlier run. InitSelfHostedCodeFromCache takes the copy in memory, else
 * looks once for a file, else has the engine compile and pass the result to KeepCompiledCode,
 * which keeps it and writes the file. The engine's build id names the file and, with the user's
 * key, goes into reading and writing it. The folder must be set before the first context starts,
 * because a copy in memory ends the search for a file.
 */
#include "script/engine/SelfHostedCodeCache.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "script/engine/CodeCacheFile.h"
#include "script/engine/JsAdapter.h"

#include <js/BuildId.h>

namespace {

// The mutex guards the fields, but the bytes behind code are read without it, which holds only
// because they stay unchanged once the pointer is set.
struct CCache {
    std::mutex mutex;
    std::string folder;
    std::string keyFolder;
    // The user's key, once the file was first looked for.
    std::optional<CCodeCacheKey> key;
    // Set once, then never changed or freed: the engine reads the contexts'
    // code from here for as long as it runs.
    std::vector<uint8_t>* code = nullptr;
    bool fileTried = false;
};

CCache& Cache()
{
    // Allocated and never deleted, so no static destructor can free the code while the engine
    // still reads it during process exit.
    static CCache* cache = new CCache();
    return *cache;
}

// The GNU build id of the loaded object holding `address`, in hex.
std::string BuildIdOf(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return {};
    struct CSearch {
        const void* base;
        std::string id;
    } search{info.dli_fbase, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* object, size_t, void* data) {
            auto& s = *static_cast<CSearch*>(data);
            bool ours = false;
            // An object is recognised by the segment that maps the start of its file: load offset
            // plus segment address must equal the base dladdr gave. For a fixed-address executable
            // the offset is 0 and the segment address alone is the base.
            for (int i = 0; i < object->dlpi_phnum && !ours; ++i)
                ours = object->dlpi_phdr[i].p_type == PT_LOAD && object->dlpi_phdr[i].p_offset == 0 &&
                       reinterpret_cast<const void*>(object->dlpi_addr + object->dlpi_phdr[i].p_vaddr) == s.base;
            // Returning 0 moves on to the next loaded object; 1 ends the walk.
            if (!ours)
                return 0;
            for (int i = 0; i < object->dlpi_phnum; ++i) {
                const ElfW(Phdr)& header = object->dlpi_phdr[i];
                if (header.p_type != PT_NOTE)
                    continue;
                const auto* at = reinterpret_cast<const uint8_t*>(object->dlpi_addr + header.p_vaddr);
                const uint8_t* end = at + header.p_memsz;
                while (at + sizeof(ElfW(Nhdr)) <= end) {
                    ElfW(Nhdr) note;
                    std::memcpy(&note, at, sizeof(note));
                    const uint8_t* name = at + sizeof(note);
                    // Name and descriptor are each padded to four bytes: a size of 5 takes up 8, a
                    // size of 20 stays 20.
                    const uint8_t* desc = name + ((note.n_namesz + 3) & ~3u);
                    const uint8_t* next = desc + ((note.n_descsz + 3) & ~3u);
                    if (next > end)
                        break;
                    // The length 4 counts the terminating zero of "GNU", which the comparison
                    // covers too.
                    if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                        static const char kHex[] = "0123456789abcdef";
                        for (uint32_t k = 0; k < note.n_descsz; ++k) {
                            s.id += kHex[desc[k] >> 4];
                            s.id += kHex[desc[k] & 15];
                        }
                        return 1;
                    }
                    at = next;
                }
            }
            // The right object without a build id leaves the id empty, and that turns the file off
            // everywhere below.
            return 1;
        },
        &search);
    return search.id;
}

const std::string& EngineBuildId()
{
    // The address of an engine function finds the object that holds the engine, be it a shared
    // library or the program itself.
    static const std::string id = BuildIdOf(reinterpret_cast<const void*>(&JS_NewContext));
    return id;
}

// The engine stamps the code it writes with the process's build id and reads
// back only code with the same stamp (it has none unless given one).
bool EngineBuildIdOp(JS::BuildIdCharVector* buildId)
{
    const std::string& id = EngineBuildId();
    return buildId->append(id.data(), id.size());
}

std::string CodeFileName()
{
    return "script-engine-" + EngineBuildId() + ".code";
}

bool KeepCompiledCode(JSContext*, JS::SelfHostedCache code)
{
    CCache& cache = Cache();
    std::string folder;
    std::optional<CCodeCacheKey> key;
    const std::vector<uint8_t>* kept = nullptr;
    {
        std::lock_guard lock(cache.mutex);
        // Two threads may both find no code and compile at once; the first to get here keeps its
        // copy and the other's is dropped.
        if (cache.code != nullptr)
            return true;  // another thread's context kept it first
        cache.code = new std::vector<uint8_t>(code.begin(), code.end());
        kept = cache.code;
        folder = cache.folder;
        key = cache.key;
    }
    // Written after the lock is released, so other threads do not wait for the disk. The folder
    // and key are copies taken under the lock, and the kept bytes no longer change.
    if (!folder.empty() && key && !EngineBuildId().empty())
        WriteCodeCacheFile(folder, CodeFileName(), *kept, EngineBuildId(), *key);
    return true;
}

}  // namespace

void SetSelfHostedCodeCacheFolder(const std::string& folder, const std::string& keyFolder)
{
    CCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    // Without a folder for the key the file is not used at all, only the copy in memory.
    cache.folder = keyFolder.empty() ? std::string() : folder;
    cache.keyFolder = keyFolder;
    // Forgetting the key and the earlier attempt makes the next context look in the new folder,
    // unless code is already in memory.
    cache.key.reset();
    cache.fileTried = false;
}

std::vector<uint8_t> SelfHostedCodeOfFile(const std::vector<uint8_t>& file, const CCodeCacheKey& key)
{
    return CodeOfCodeCacheFile(file, EngineBuildId(), key);
}

std::string SelfHostedCodeCacheFile(const std::string& folder)
{
    if (folder.empty() || EngineBuildId().empty())
        return {};
    return folder + "/" + CodeFileName();
}

bool InitSelfHostedCodeFromCache(JSContext* cx)
{
    static std::once_flag stamped;
    // The stamp must be in place before the engine reads or writes any code, hence ahead of both
    // ways of starting below.
    std::call_once(stamped, [] { JS::SetProcessBuildIdOp(&EngineBuildIdOp); });
    CCache& cache = Cache();
    const std::vector<uint8_t>* code = nullptr;
    {
        std::lock_guard lock(cache.mutex);
        if (cache.code == nullptr && !cache.fileTried && !cache.folder.empty() && !EngineBuildId().empty()) {
            // Marked before the attempt, so a missing key or unusable file is not tried again for
            // each new context.
            cache.fileTried = true;
            cache.key = LoadCodeCacheKey(cache.keyFolder);
            std::vector<uint8_t> kept;
            if (cache.key)
                kept = ReadCodeCacheFile(cache.folder, CodeFileName(), EngineBuildId(), *cache.key);
            if (!kept.empty())
                cache.code = new std::vector<uint8_t>(std::move(kept));
        }
        code = cache.code;
    }
    // False here may mean the engine refused the kept code; the runtime's constructor then drops
    // this context and starts a fresh one without the cache.
    if (code != nullptr)
        return JS::InitSelfHostedCode(cx, JS::SelfHostedCache(code->data(), code->size()));
    return JS::InitSelfHostedCode(cx, nullptr, &KeepCompiledCode);
}
