/*
 * Moves interpreters between the idle map and their users. A request by extension is turned into a
 * MIME type, then served from the idle map or, failing that, by the registry recorded for the
 * type; a returned interpreter waits in the idle map for the next request, RemoveRegistration or
 * Clear. The mutex is held while registries and interpreters are called and is not recursive, so
 * none of them may call back into a locking method here.
 */
#include "loading/InterpreterCache.h"

#include "foundation/errors/ZVException.h"
#include "loading/Interpreter.h"
#include "loading/InterpreterRegistry.h"

namespace {
// The MIME buffer of RemoveRegistration; longer types are cut to one less.
constexpr int32_t kMimeChars = 256;
}  // namespace

CICEInterpreterCache::CICEInterpreterCache()
{
    // The body runs after both members are built, so this is the address of a finished host.
    m_Services.SetService(CInterpreterServices::kHost, &m_Host);
}

CICEInterpreterCache::~CICEInterpreterCache()
{
    // An exception leaving a destructor would end the program.
    try {
        Clear();
    } catch (...) {
    }
}

IInterpreterRegistry* CICEInterpreterCache::RegistryOf(const CString& mimeType) const
{
    const auto found = m_Registrations.find(mimeType);
    return found == m_Registrations.end() ? nullptr : found->second.registry;
}

bool CICEInterpreterCache::GetInterpreter(const CString& mimeType, IInterpreter** out)
{
    std::lock_guard lock(m_Lock);
    ZV_CHECK(out, kErrorNoInterpreter, "interpreter asked for without a place to put it");
    *out = nullptr;
    bool result = false;
    // equal_range keeps insertion order within a key: the first is the oldest.
    if (const auto idle = m_Idle.find(mimeType); idle != m_Idle.end()) {
        *out = idle->second;
        m_Idle.erase(idle);
        result = true;
    } else if (IInterpreterRegistry* registry = RegistryOf(mimeType)) {
        result = registry->CreateInterpreter(mimeType.GetText(), out);
    }
    // The pointer decides, not the result: a registry may answer true for a type it knows although
    // its interpreter could not be made.
    ZV_CHECK(*out, kErrorNoInterpreter, "no interpreter for the MIME type");
    (*out)->SetOption(IInterpreter::kOptionServices, &m_Services);
    return result;
}

bool CICEInterpreterCache::GetInterpreterByExtension(const CString& extension, IInterpreter** out)
{
    const auto found = m_Extensions.find(extension);
    if (found == m_Extensions.end())
        return false;
    return GetInterpreter(found->second, out);
}

CString CICEInterpreterCache::GetMimeType(const CString& extension) const
{
    const auto found = m_Extensions.find(extension);
    ZV_CHECK(found != m_Extensions.end(), kErrorGeneric, "no MIME type for the extension");
    return found->second;
}

bool CICEInterpreterCache::AddRegistration(const char16_t* mimeType, const char16_t* extension,
                                           IInterpreterRegistry* registry)
{
    const CString mime(mimeType ? mimeType : u"");
    const CString ext(extension ? extension : u"");
    m_Registrations.try_emplace(mime, Registration{ext, registry});
    // A type without an extension can be requested by MIME type only.
    if (!ext.IsEmpty())
        m_Extensions.try_emplace(ext, mime);
    return true;
}

void CICEInterpreterCache::RemoveRegistration(IInterpreterRegistry* registry)
{
    if (!registry)
        return;
    const int32_t count = registry->GetCount();
    for (int32_t index = 0; index < count; ++index) {
        char16_t mimeType[kMimeChars] = {};
        if (!registry->GetEntry(index, kMimeChars, mimeType, 0, nullptr, nullptr))
            continue;
        // Ends the text even if a registry filled the whole buffer.
        mimeType[kMimeChars - 1] = u'\0';
        // Every idle interpreter of the type, not only the first: none of
        // them could be destroyed once the registry is gone.
        std::lock_guard lock(m_Lock);
        const auto [begin, end] = m_Idle.equal_range(CString(mimeType));
        for (auto it = begin; it != end;) {
            IInterpreter* interpreter = it->second;
            // Erasing yields the next position, which keeps the loop valid.
            it = m_Idle.erase(it);
            registry->DestroyInterpreter(mimeType, interpreter);
        }
    }
    std::erase_if(m_Registrations, [registry](const auto& entry) { return entry.second.registry == registry; });
}

void CICEInterpreterCache::ReturnInterpreter(const CString& mimeType, IInterpreter* interpreter)
{
    if (!interpreter)
        return;
    std::lock_guard lock(m_Lock);
    // Filed before its release, yet no other thread can take it in between, because the lock
    // covers both steps.
    m_Idle.emplace(mimeType, interpreter);  // after those of equal key
    interpreter->ReleaseResources();
}

void CICEInterpreterCache::Clear()
{
    std::lock_guard lock(m_Lock);
    // Each entry leaves the map before its interpreter is touched, so a
    // failure part-way never leaves a destroyed interpreter filed.
    while (!m_Idle.empty()) {
        const auto first = m_Idle.begin();
        // A copy, because erasing the entry destroys its key and the registry lookup still needs
        // it.
        const CString mimeType = first->first;
        IInterpreter* interpreter = first->second;
        m_Idle.erase(first);
        interpreter->ReleaseResources();
        if (IInterpreterRegistry* registry = RegistryOf(mimeType))
            registry->DestroyInterpreter(mimeType.GetText(), interpreter);
    }
    // The registrations stay, so requests by MIME type still work afterwards, while those by
    // extension find nothing until AddRegistration runs again.
    m_Extensions.clear();
}
