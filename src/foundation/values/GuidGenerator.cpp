#include "foundation/values/GuidGenerator.h"

#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "foundation/errors/ZVException.h"
#include "foundation/values/GUID.h"

namespace {

// Bumped in the child of every fork: a child must not hand out the bytes its
// parent still holds, or both would make the same ids.
std::atomic<uint32_t> g_ForkGeneration{0};

void NoteFork()
{
    g_ForkGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Random bytes from the kernel, read for many ids at a time: an open makes
// thousands of ids in one frame (every model's buffer has one), and one
// system call per id (with libuuid, several) was a tenth of that frame.
class CRandomBytes {
public:
    // Fills `out` with 16 fresh bytes; false when the kernel gave none.
    bool Take(uint8_t (&out)[16])
    {
        const uint32_t generation = g_ForkGeneration.load(std::memory_order_relaxed);
        if (m_Used + sizeof(out) > sizeof(m_Bytes) || generation != m_Generation) {
            if (!Refill())
                return false;
            m_Generation = generation;
        }
        std::memcpy(out, m_Bytes + m_Used, sizeof(out));
        m_Used += sizeof(out);
        return true;
    }

private:
    bool Refill()
    {
        size_t filled = 0;
        while (filled < sizeof(m_Bytes)) {
            const ssize_t got = getrandom(m_Bytes + filled, sizeof(m_Bytes) - filled, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            filled += static_cast<size_t>(got);
        }
        m_Used = 0;
        return true;
    }

    uint8_t m_Bytes[512];
    size_t m_Used = sizeof(m_Bytes);
    uint32_t m_Generation = 0;
};

// Random ids of version 4 (RFC 4122), as the platform's generator makes
// them. The bytes are read big-endian into the fields, so our text form of
// an id is the standard text of those sixteen bytes.
class CSystemGuidGenerator : public IGuidGenerator {
public:
    int32_t Generate(CGUID& out) override
    {
        [[maybe_unused]] static const int watchingForks = pthread_atfork(nullptr, nullptr, &NoteFork);
        thread_local CRandomBytes bytes;
        uint8_t raw[16];
        if (!bytes.Take(raw))
            return static_cast<int32_t>(kErrorGeneric);
        raw[6] = static_cast<uint8_t>((raw[6] & 0x0F) | 0x40);  // version 4: random
        raw[8] = static_cast<uint8_t>((raw[8] & 0x3F) | 0x80);  // the standard variant
        out.Data1 = static_cast<uint32_t>(raw[0]) << 24 | static_cast<uint32_t>(raw[1]) << 16 |
                    static_cast<uint32_t>(raw[2]) << 8 | raw[3];
        out.Data2 = static_cast<uint16_t>(raw[4] << 8 | raw[5]);
        out.Data3 = static_cast<uint16_t>(raw[6] << 8 | raw[7]);
        for (int i = 0; i < 8; ++i)
            out.Data4[i] = raw[8 + i];
        return 0;
    }
};

CSystemGuidGenerator g_SystemGenerator;
std::atomic<IGuidGenerator*> g_Installed{nullptr};

}  // namespace

IGuidGenerator& GetGuidGenerator()
{
    IGuidGenerator* installed = g_Installed.load(std::memory_order_acquire);
    return installed ? *installed : g_SystemGenerator;
}

CScopedGuidGenerator::CScopedGuidGenerator(IGuidGenerator& generator)
    : m_Previous(g_Installed.exchange(&generator, std::memory_order_acq_rel))
{
}

CScopedGuidGenerator::~CScopedGuidGenerator()
{
    g_Installed.store(m_Previous, std::memory_order_release);
}

int32_t CSequentialGuidGenerator::Generate(CGUID& out)
{
    out = CGUID(m_Next.fetch_add(1, std::memory_order_relaxed), 0, 0, m_Tag);
    return 0;
}
