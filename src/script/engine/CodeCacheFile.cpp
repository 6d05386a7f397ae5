/*
 * Packs compiled code into a signed byte record, keeps it in a private folder and hands it back
 * only if every test passes. Writing goes from the record builder to a temporary file that then
 * takes the final name; reading opens the file, tests its owner and mode, loads it and passes the
 * bytes to the parser. Both directions need the same key and build id, so the key has to be loaded
 * first. Failures come back as an empty vector, false or no value, which callers can treat as
 * having no cache.
 */
#include "script/engine/CodeCacheFile.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "foundation/files/DescriptorWrite.h"
#include "foundation/files/FileDescriptor.h"
#include "foundation/files/PrivateFolder.h"

namespace {

constexpr char kMagic[4] = {'Z', 'M', 'S', 'H'};
constexpr uint32_t kFormat = 2;
// The length of an HMAC-SHA-256 result; the parser cuts this many bytes off the end of a file.
constexpr size_t kSignatureSize = 32;
// The engine's code stays below 2 GiB; a file far past that is no cache.
constexpr uint64_t kMaxCodeBytes = uint64_t{1} << 31;
// 4 GiB, twice the code limit; it bounds the buffer allocated before the contents have been
// verified.
constexpr off_t kMaxFileBytes = off_t{1} << 32;
constexpr char kKeyName[] = "script-code.key";

using CSignature = std::array<uint8_t, kSignatureSize>;

std::optional<CSignature> SignatureOf(const uint8_t* data, size_t size, const CCodeCacheKey& key)
{
    CSignature signature{};
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, size, signature.data(), &length) ==
            nullptr ||
        length != signature.size())
        return std::nullopt;
    return signature;
}

void Append(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// Opens the entry of the folder for reading when it is a regular file of the
// user's own that nobody else may write; the mask names the permission bits
// it must not have.
CFileDescriptor OpenOwnFile(int folder, const char* name, mode_t forbidden, struct stat& info)
{
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps the open from
    // hanging on a FIFO. The tests below use fstat on the open descriptor, so they concern the
    // very file that is read, even if the name is changed meanwhile.
    CFileDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & forbidden) != 0)
        return CFileDescriptor();
    return file;
}

bool ReadExactly(int fd, uint8_t* into, size_t size)
{
    // A read may deliver less than asked, so the rest is requested again. End of file before size
    // bytes counts as failure, which covers a file that shrank after its size was taken.
    while (size > 0) {
        const ssize_t count = ::read(fd, into, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        into += count;
        size -= static_cast<size_t>(count);
    }
    return true;
}

// Writes the bytes as the folder's entry: into a file of its own first, then
// renamed over the old one, so that a reader never sees half a file. With
// replace false an entry already there stays.
bool WriteOwnFile(int folder, const std::string& name, const uint8_t* data, size_t size, bool replace)
{
    // The process id keeps two processes from sharing a temporary file. A leftover of that name is
    // removed first, because O_EXCL would refuse to open over it.
    const std::string temporary = name + ".new-" + std::to_string(::getpid());
    ::unlinkat(folder, temporary.c_str(), 0);
    CFileDescriptor file(
        ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    // The umask can take bits away from the mode given to openat, so fchmod sets exactly 0600.
    // Close belongs to the chain because a write error may surface only there.
    bool written = file.IsOpen() && ::fchmod(file.Get(), 0600) == 0 &&
                   WriteWholeBuffer(file.Get(), std::string_view(reinterpret_cast<const char*>(data), size)) &&
                   file.Close();
    // renameat swaps the new file in atomically, while linkat fails if the name already exists.
    // After a link the contents live on under the final name, so dropping the temporary one loses
    // nothing.
    if (written)
        written = replace ? ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0
                          : ::linkat(folder, temporary.c_str(), folder, name.c_str(), 0) == 0;
    ::unlinkat(folder, temporary.c_str(), 0);
    return written;
}

std::optional<CCodeCacheKey> ReadKey(int folder)
{
    struct stat info {};
    // The mask 077 refuses any group or other access: 0600 passes, 0640 leaves 040 and is refused.
    CFileDescriptor file = OpenOwnFile(folder, kKeyName, 077, info);
    CCodeCacheKey key{};
    if (!file.IsOpen() || info.st_size != static_cast<off_t>(key.size()) ||
        !ReadExactly(file.Get(), key.data(), key.size()))
        return std::nullopt;
    return key;
}

}  // namespace

std::vector<uint8_t> CodeCacheFileBytes(const std::vector<uint8_t>& code, const std::string& buildId,
                                        const CCodeCacheKey& key)
{
    std::vector<uint8_t> out;
    Append(out, kMagic, sizeof(kMagic));
    Append(out, &kFormat, sizeof(kFormat));
    // The integers are copied as they lie in memory, in the machine's own byte order. A 10-byte
    // build id and 100 bytes of code give 4+4+4+10+8+100 = 130 signed bytes, 162 with the
    // signature.
    const auto idLength = static_cast<uint32_t>(buildId.size());
    Append(out, &idLength, sizeof(idLength));
    Append(out, buildId.data(), buildId.size());
    const uint64_t codeSize = code.size();
    Append(out, &codeSize, sizeof(codeSize));
    Append(out, code.data(), code.size());
    const std::optional<CSignature> signature = SignatureOf(out.data(), out.size(), key);
    if (!signature)
        return {};
    Append(out, signature->data(), signature->size());
    return out;
}

std::vector<uint8_t> CodeOfCodeCacheFile(const std::vector<uint8_t>& file, const std::string& buildId,
                                         const CCodeCacheKey& key)
{
    // The signature first: nothing of a file that fails it is read.
    if (file.size() < kSignatureSize)
        return {};
    const size_t signedSize = file.size() - kSignatureSize;
    const std::optional<CSignature> signature = SignatureOf(file.data(), signedSize, key);
    // Compares in constant time, so the duration does not tell how many leading bytes matched.
    if (!signature || CRYPTO_memcmp(signature->data(), file.data() + signedSize, kSignatureSize) != 0)
        return {};
    size_t at = 0;
    // Since at never exceeds signedSize, the subtraction cannot wrap; comparing at + size instead
    // could overflow.
    auto take = [&](void* out, size_t size) {
        if (signedSize - at < size)
            return false;
        std::memcpy(out, file.data() + at, size);
        at += size;
        return true;
    };
    char magic[4];
    uint32_t format = 0, idLength = 0;
    uint64_t codeSize = 0;
    // The order matters: idLength must equal the expected length and fit the remaining bytes
    // before memcmp may read that many.
    if (!take(magic, sizeof(magic)) || std::memcmp(magic, kMagic, sizeof(magic)) != 0 || !take(&format, 4) ||
        format != kFormat || !take(&idLength, 4) || idLength != buildId.size() || signedSize - at < idLength ||
        std::memcmp(file.data() + at, buildId.data(), idLength) != 0)
        return {};
    at += idLength;
    // The code must fill the signed part exactly. In the 162-byte example at is now 30, so only a
    // codeSize of 130 - 30 = 100 passes.
    if (!take(&codeSize, 8) || codeSize != signedSize - at || codeSize == 0 || codeSize >= kMaxCodeBytes)
        return {};
    return std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(at),
                                file.begin() + static_cast<std::ptrdiff_t>(signedSize));
}

std::vector<uint8_t> ReadCodeCacheFile(const std::string& folder, const std::string& name, const std::string& buildId,
                                       const CCodeCacheKey& key)
{
    CFileDescriptor directory(OpenPrivateFolder(folder));
    if (!directory.IsOpen())
        return {};
    struct stat info {};
    // The mask 022 forbids only writing by others: 0644 passes, 0664 is refused.
    CFileDescriptor file = OpenOwnFile(directory.Get(), name.c_str(), 022, info);
    if (!file.IsOpen() || info.st_size <= 0 || info.st_size > kMaxFileBytes)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    if (!ReadExactly(file.Get(), bytes.data(), bytes.size()))
        return {};
    return CodeOfCodeCacheFile(bytes, buildId, key);
}

bool WriteCodeCacheFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& code,
                        const std::string& buildId, const CCodeCacheKey& key)
{
    // Refuses the same sizes as the parser, so no file is written that could not be read back.
    if (code.empty() || code.size() >= kMaxCodeBytes || !MakePrivateFolder(folder))
        return false;
    CFileDescriptor directory(OpenPrivateFolder(folder));
    const std::vector<uint8_t> bytes = CodeCacheFileBytes(code, buildId, key);
    return directory.IsOpen() && !bytes.empty() &&
           WriteOwnFile(directory.Get(), name, bytes.data(), bytes.size(), true);
}

std::optional<CCodeCacheKey> LoadCodeCacheKey(const std::string& folder)
{
    if (!MakePrivateFolder(folder))
        return std::nullopt;
    CFileDescriptor directory(OpenPrivateFolder(folder));
    if (!directory.IsOpen())
        return std::nullopt;
    // A fit key is kept, since a new one would invalidate the files signed with it.
    if (std::optional<CCodeCacheKey> key = ReadKey(directory.Get()))
        return key;
    CCodeCacheKey fresh{};
    // A short count is a failure too, as the rest of the key would stay zero.
    if (::getrandom(fresh.data(), fresh.size(), 0) != static_cast<ssize_t>(fresh.size()))
        return std::nullopt;
    // A key another start made meanwhile stands; one that is unfit is replaced.
    if (!WriteOwnFile(directory.Get(), kKeyName, fresh.data(), fresh.size(), false) && !ReadKey(directory.Get()))
        WriteOwnFile(directory.Get(), kKeyName, fresh.data(), fresh.size(), true);
    // Read back from the folder instead of returning fresh, because another process may have put
    // its own key there.
    return ReadKey(directory.Get());
}

std::string CodeCacheKeyFile(const std::string& folder)
{
    return folder + "/" + kKeyName;
}
