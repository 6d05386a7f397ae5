#include "foundation/values/GuidGenerator.h"

#include <uuid/uuid.h>

#include "foundation/values/GUID.h"

namespace {

// libuuid hands out the fields big-endian; reading them as numbers makes our
// text form the same as libuuid's own text of the id.
class CSystemGuidGenerator : public IGuidGenerator {
public:
    int32_t Generate(CGUID& out) override
    {
        uuid_t raw;
        uuid_generate(raw);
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
