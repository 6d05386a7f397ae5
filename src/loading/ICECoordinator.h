// The one place through which the system uses interpreters. The player owns
// one and forwards its register and unregister requests to it.
//
// Least form: it keeps the registrations it read (the first registration of
// a MIME type wins); choosing, running and caching interpreters come with the
// interpreter work.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/text/CString.h"

class IInterpreterRegistry;

class CICECoordinator {
public:
    struct Registration {
        CString mimeType;
        CString extension;
        int32_t typeCode;
        IInterpreterRegistry* registry;
    };

    // Registers the built-in registry.
    CICECoordinator();
    virtual ~CICECoordinator();
    CICECoordinator(const CICECoordinator&) = delete;
    CICECoordinator& operator=(const CICECoordinator&) = delete;

    // Reads every entry of the registry: 0 when all were read, 1 when it has
    // none or reading stopped at an entry that could not be read (the
    // entries before it stay registered).
    int32_t RegisterInterpreter(IInterpreterRegistry* registry);
    // Forgets every registration of the registry; 0.
    int32_t UnregisterInterpreter(IInterpreterRegistry* registry);

    std::vector<Registration> GetRegistrations() const;

private:
    mutable std::mutex m_Lock;
    std::vector<Registration> m_Registrations;
};
