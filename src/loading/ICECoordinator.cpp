#include "loading/ICECoordinator.h"

#include <algorithm>

#include "loading/InterpreterRegistry.h"

namespace {
constexpr int32_t kTextChars = 256;
}  // namespace

CICECoordinator::CICECoordinator()
{
    RegisterInterpreter(&GetInterpreterRegistry());
}

CICECoordinator::~CICECoordinator()
{
    UnregisterInterpreter(&GetInterpreterRegistry());
}

int32_t CICECoordinator::RegisterInterpreter(IInterpreterRegistry* registry)
{
    if (!registry || registry->GetCount() < 1)
        return 1;
    const int32_t count = registry->GetCount();
    for (int32_t index = 0; index < count; ++index) {
        char16_t mimeType[kTextChars] = {};
        char16_t extension[kTextChars] = {};
        int32_t typeCode = 0;
        if (!registry->GetEntry(index, kTextChars, mimeType, kTextChars, extension, &typeCode))
            return 1;
        // Whatever the registry wrote, the texts end inside the buffers.
        mimeType[kTextChars - 1] = 0;
        extension[kTextChars - 1] = 0;
        std::lock_guard lock(m_Lock);
        const bool known = std::any_of(m_Registrations.begin(), m_Registrations.end(),
                                       [&](const Registration& r) { return r.mimeType == CString(mimeType); });
        if (!known)
            m_Registrations.push_back({CString(mimeType), CString(extension), typeCode, registry});
    }
    return 0;
}

int32_t CICECoordinator::UnregisterInterpreter(IInterpreterRegistry* registry)
{
    std::lock_guard lock(m_Lock);
    std::erase_if(m_Registrations, [registry](const Registration& r) { return r.registry == registry; });
    return 0;
}

std::vector<CICECoordinator::Registration> CICECoordinator::GetRegistrations() const
{
    std::lock_guard lock(m_Lock);
    return m_Registrations;
}
