// Remembers which registry serves each MIME type and which MIME type each
// file extension stands for, hands out interpreters by either, and keeps
// interpreters that finished an operation idle for the next operation of the
// same MIME type. Every interpreter handed out receives the services object
// (option 1), new or reused.
//
// The lock serialises taking, returning and clearing, so coordinator
// operations on several threads can share the cache; an interpreter is never
// held by two. Registries are added and removed only while no operation runs.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "foundation/text/CString.h"
#include "loading/InterpreterHost.h"
#include "loading/InterpreterServices.h"

class IInterpreter;
class IInterpreterRegistry;

// Raised when no interpreter is obtainable.
constexpr uint32_t kErrorNoInterpreter = 0x80042EE1u;

class CICEInterpreterCache {
public:
    CICEInterpreterCache();
    CICEInterpreterCache(const CICEInterpreterCache&) = delete;
    CICEInterpreterCache& operator=(const CICEInterpreterCache&) = delete;
    // Clears, swallowing what that raises.
    virtual ~CICEInterpreterCache();

    // The idle interpreter filed longest ago under the MIME type, else a new
    // one from its registry. Raises kErrorNoInterpreter for a null out or
    // when none was obtained.
    bool GetInterpreter(const CString& mimeType, IInterpreter** out);
    // False, out untouched, for an extension without an entry (exact key:
    // callers upper-case it).
    bool GetInterpreterByExtension(const CString& extension, IInterpreter** out);
    // Raises the generic failure for an extension without an entry.
    CString GetMimeType(const CString& extension) const;
    // The first registration of a MIME type, and of an extension, wins.
    bool AddRegistration(const char16_t* mimeType, const char16_t* extension, IInterpreterRegistry* registry);
    // Destroys the idle interpreters filed under the registry's MIME types
    // and forgets its registrations; its extension entries stay.
    void RemoveRegistration(IInterpreterRegistry* registry);
    // Files the interpreter after those idle under the MIME type and lets it
    // release its working objects. Null is ignored.
    void ReturnInterpreter(const CString& mimeType, IInterpreter* interpreter);
    // Releases every idle interpreter and destroys those whose MIME type is
    // still registered; empties the idle and extension maps.
    void Clear();

    // How many MIME types and extensions are registered.
    int32_t GetMimeTypeCount() const { return static_cast<int32_t>(m_Registrations.size()); }
    int32_t GetExtensionCount() const { return static_cast<int32_t>(m_Extensions.size()); }

    CInterpreterServices& GetServices() { return m_Services; }
    IInterpreterHost& GetHost() { return m_Host; }

private:
    struct Registration {
        CString extension;
        IInterpreterRegistry* registry = nullptr;  // not owned
    };

    IInterpreterRegistry* RegistryOf(const CString& mimeType) const;

    std::mutex m_Lock;
    std::multimap<CString, IInterpreter*> m_Idle;  // owned while idle
    CInterpreterServices m_Services;
    std::map<CString, Registration> m_Registrations;
    std::map<CString, CString> m_Extensions;
    IInterpreterHost m_Host;
};
