/*
 * Looks up a section by name in an ELF image. Find does the parsing for both public functions and
 * gets its bytes through a callback, which copies from memory or reads from a file. It goes from
 * the header to the section table, then to the name table, and checks each range against the image
 * size before reading it.
 */
#include "shell/projector/ElfSection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace {

constexpr size_t kHeaderSize = 64;
constexpr size_t kSectionHeaderSize = 64;
// Section name tables longer than this are not ours to read.
constexpr uint64_t kMaxNameTable = 1u << 20;
constexpr uint16_t kMaxSections = 0xff00;

// Reads count bytes at offset; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* out, size_t count)>;

// Builds the value byte by byte, so neither the host's byte order nor the alignment of the source
// matters: bytes 34 12 (hex) give 0x1234.
template <typename T>
T Little(const uint8_t* bytes)
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
    return value;
}

// Subtracts instead of adding, because offset + count could wrap around for hostile or damaged
// headers. With size 100, offset 90 and count 20, 20 exceeds the 10 bytes left and the range is
// refused.
bool Fits(uint64_t offset, uint64_t count, uint64_t size)
{
    return offset <= size && count <= size - offset;
}

std::optional<CElfSectionPlace> Find(uint64_t imageSize, const ReadAt& read, const std::string& name)
{
    uint8_t header[kHeaderSize];
    if (imageSize < kHeaderSize || !read(0, header, kHeaderSize))
        return std::nullopt;
    // ELF, 64-bit, little-endian.
    if (std::memcmp(header,
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        header[4] != 2 || header[5] != 1)
        return std::nullopt;
    const auto tableOffset = Little<uint64_t>(header + 0x28);
    const auto entrySize = Little<uint16_t>(header + 0x3a);
    const auto count = Little<uint16_t>(header + 0x3c);
    const auto namesIndex = Little<uint16_t>(header + 0x3e);
    // The entry size must match because the table is indexed in fixed 64-byte steps, and
    // namesIndex must lie below count for placeOf to stay inside it. The count limit keeps the
    // table allocation under 4 MiB.
    if (entrySize != kSectionHeaderSize || count == 0 || count > kMaxSections || namesIndex >= count ||
        !Fits(tableOffset, uint64_t{count} * kSectionHeaderSize, imageSize))
        return std::nullopt;
    std::vector<uint8_t> table(size_t{count} * kSectionHeaderSize);
    if (!read(tableOffset, table.data(), table.size()))
        return std::nullopt;
    auto placeOf = [&](size_t index) {
        const uint8_t* entry = table.data() + index * kSectionHeaderSize;
        return CElfSectionPlace{Little<uint64_t>(entry + 0x18), Little<uint64_t>(entry + 0x20)};
    };
    const CElfSectionPlace names = placeOf(namesIndex);
    if (names.size > kMaxNameTable || !Fits(names.offset, names.size, imageSize))
        return std::nullopt;
    // The extra zero byte ends a last name that has no terminator of its own, so the comparison
    // below cannot run off the buffer.
    std::vector<char> nameTable(names.size + 1, '\0');
    if (!read(names.offset, nameTable.data(), names.size))
        return std::nullopt;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = table.data() + i * kSectionHeaderSize;
        const auto nameOffset = Little<uint32_t>(entry);
        constexpr uint32_t kNoBits = 8;  // a section that takes no room in the file
        if (nameOffset >= names.size || Little<uint32_t>(entry + 4) == kNoBits)
            continue;
        if (name != nameTable.data() + nameOffset)
            continue;
        const CElfSectionPlace place = placeOf(i);
        // The first section with the name decides: if its range leaves the image, the search ends
        // without trying a later one.
        if (!Fits(place.offset, place.size, imageSize))
            return std::nullopt;
        return place;
    }
    return std::nullopt;
}

class CFile {
public:
    // A failed open leaves a negative descriptor; Size then returns nullopt, and the caller stops
    // before reading.
    explicit CFile(const std::string& path) : m_File(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~CFile()
    {
        if (m_File >= 0)
            ::close(m_File);
    }
    // A copy would close the same descriptor a second time.
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    std::optional<uint64_t> Size() const
    {
        struct stat info {};
        if (m_File < 0 || ::fstat(m_File, &info) != 0 || !S_ISREG(info.st_mode))
            return std::nullopt;
        return static_cast<uint64_t>(info.st_size);
    }
    bool ReadAt(uint64_t offset, void* out, size_t count) const
    {
        auto* bytes = static_cast<char*>(out);
        while (count > 0) {
            // pread may return fewer bytes than asked, hence the loop; 0 means the file ended
            // early and counts as failure. It takes its own offset, so reads do not depend on a
            // shared file position.
            const ssize_t n = ::pread(m_File, bytes, count, static_cast<off_t>(offset));
            if (n <= 0)
                return false;
            bytes += n;
            offset += static_cast<uint64_t>(n);
            count -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    int m_File;
};

}  // namespace

std::optional<CElfSectionPlace> FindElfSection(const uint8_t* image, size_t size, const std::string& name)
{
    return Find(
        size,
        [&](uint64_t offset, void* out, size_t count) {
            if (!Fits(offset, count, size))
                return false;
            std::memcpy(out, image + offset, count);
            return true;
        },
        name);
}

std::optional<std::vector<uint8_t>> ReadElfSectionFromFile(const std::string& path, const std::string& name)
{
    CFile file(path);
    const std::optional<uint64_t> size = file.Size();
    if (!size)
        return std::nullopt;
    auto read = [&](uint64_t offset, void* out, size_t count) { return file.ReadAt(offset, out, count); };
    const std::optional<CElfSectionPlace> place = Find(*size, read, name);
    // The name table limit also caps the section here, because its bytes are copied into memory.
    // FindElfSection needs no such cap, as it returns only a place.
    if (!place || place->size > kMaxNameTable)
        return std::nullopt;
    std::vector<uint8_t> bytes(place->size);
    if (!read(place->offset, bytes.data(), bytes.size()))
        return std::nullopt;
    return bytes;
}
