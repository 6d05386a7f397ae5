#include "script/engine/SelfHostedCodeCache.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "foundation/values/MD5.h"
#include "script/engine/JsAdapter.h"

#include <js/BuildId.h>

namespace {

constexpr char kMagic[4] = {'Z', 'M', 'S', 'H'};
constexpr uint32_t kFormat = 1;

struct CCache {
    std::mutex mutex;
    std::string folder;
    // Set once, then never changed or freed: the engine reads the contexts'
    // code from here for as long as it runs.
    std::vector<uint8_t>* code = nullptr;
    bool fileTried = false;
};

CCache& Cache()
{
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
            for (int i = 0; i < object->dlpi_phnum && !ours; ++i)
                ours = object->dlpi_phdr[i].p_type == PT_LOAD && object->dlpi_phdr[i].p_offset == 0 &&
                       reinterpret_cast<const void*>(object->dlpi_addr + object->dlpi_phdr[i].p_vaddr) == s.base;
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
                    const uint8_t* desc = name + ((note.n_namesz + 3) & ~3u);
                    const uint8_t* next = desc + ((note.n_descsz + 3) & ~3u);
                    if (next > end)
                        break;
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
            return 1;
        },
        &search);
    return search.id;
}

const std::string& EngineBuildId()
{
    static const std::string id = BuildIdOf(reinterpret_cast<const void*>(&JS_NewContext));
    return id;
}

void Append(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

MD5::Digest DigestOf(const uint8_t* data, size_t size)
{
    MD5 md5;
    md5.update(data, static_cast<uint32_t>(size));  // the caller keeps it below 2^31
    md5.finalize();
    return md5.raw_digest();
}

// magic, format, build id (length and text), code size, code digest, code.
std::vector<uint8_t> FileBytes(const uint8_t* code, size_t size)
{
    const std::string& id = EngineBuildId();
    std::vector<uint8_t> out;
    Append(out, kMagic, sizeof(kMagic));
    Append(out, &kFormat, sizeof(kFormat));
    const auto idLength = static_cast<uint32_t>(id.size());
    Append(out, &idLength, sizeof(idLength));
    Append(out, id.data(), id.size());
    const uint64_t codeSize = size;
    Append(out, &codeSize, sizeof(codeSize));
    const MD5::Digest digest = DigestOf(code, size);
    Append(out, digest.data(), digest.size());
    Append(out, code, size);
    return out;
}

// The code the file holds, when every part of it checks out.
std::vector<uint8_t> CodeOfFile(const std::vector<uint8_t>& file)
{
    const std::string& id = EngineBuildId();
    size_t at = 0;
    auto take = [&](void* out, size_t size) {
        if (file.size() - at < size)
            return false;
        std::memcpy(out, file.data() + at, size);
        at += size;
        return true;
    };
    char magic[4];
    uint32_t format = 0, idLength = 0;
    uint64_t codeSize = 0;
    MD5::Digest digest{};
    if (!take(magic, sizeof(magic)) || std::memcmp(magic, kMagic, sizeof(magic)) != 0 || !take(&format, 4) ||
        format != kFormat || !take(&idLength, 4) || idLength != id.size() || file.size() - at < idLength ||
        std::memcmp(file.data() + at, id.data(), idLength) != 0)
        return {};
    at += idLength;
    if (!take(&codeSize, 8) || !take(digest.data(), digest.size()) || codeSize != file.size() - at || codeSize == 0 ||
        codeSize >= (uint64_t{1} << 31))
        return {};
    if (DigestOf(file.data() + at, codeSize) != digest)
        return {};
    return std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
}

// Into a file of its own first, then renamed over the old one, so that a
// reader never sees half a file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string temporary = path + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return static_cast<void>(std::remove(temporary.c_str()));
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        std::remove(temporary.c_str());
}

// The engine stamps the code it writes with the process's build id and reads
// back only code with the same stamp (it has none unless given one).
bool EngineBuildIdOp(JS::BuildIdCharVector* buildId)
{
    const std::string& id = EngineBuildId();
    return buildId->append(id.data(), id.size());
}

bool KeepCompiledCode(JSContext*, JS::SelfHostedCache code)
{
    CCache& cache = Cache();
    std::string folder;
    {
        std::lock_guard lock(cache.mutex);
        if (cache.code != nullptr)
            return true;  // another thread's context kept it first
        cache.code = new std::vector<uint8_t>(code.begin(), code.end());
        folder = cache.folder;
    }
    const std::string path = SelfHostedCodeCacheFile(folder);
    if (!folder.empty() && !path.empty() && code.size() < (size_t{1} << 31))
        WriteFile(path, FileBytes(code.data(), code.size()));
    return true;
}

}  // namespace

void SetSelfHostedCodeCacheFolder(const std::string& folder)
{
    CCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    cache.folder = folder;
    cache.fileTried = false;
}

std::vector<uint8_t> SelfHostedCodeFileBytes(const std::vector<uint8_t>& code)
{
    return FileBytes(code.data(), code.size());
}

std::vector<uint8_t> SelfHostedCodeOfFile(const std::vector<uint8_t>& file)
{
    return CodeOfFile(file);
}

std::string SelfHostedCodeCacheFile(const std::string& folder)
{
    const std::string& id = EngineBuildId();
    if (folder.empty() || id.empty())
        return {};
    return folder + "/script-engine-" + id + ".code";
}

bool InitSelfHostedCodeFromCache(JSContext* cx)
{
    static std::once_flag stamped;
    std::call_once(stamped, [] { JS::SetProcessBuildIdOp(&EngineBuildIdOp); });
    CCache& cache = Cache();
    const std::vector<uint8_t>* code = nullptr;
    {
        std::lock_guard lock(cache.mutex);
        if (cache.code == nullptr && !cache.fileTried && !cache.folder.empty()) {
            cache.fileTried = true;
            const std::string path = SelfHostedCodeCacheFile(cache.folder);
            std::ifstream in(path, std::ios::binary);
            if (!path.empty() && in) {
                const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                std::vector<uint8_t> kept = CodeOfFile(file);
                if (!kept.empty())
                    cache.code = new std::vector<uint8_t>(std::move(kept));
            }
        }
        code = cache.code;
    }
    if (code != nullptr)
        return JS::InitSelfHostedCode(cx, JS::SelfHostedCache(code->data(), code->size()));
    return JS::InitSelfHostedCode(cx, nullptr, &KeepCompiledCode);
}
