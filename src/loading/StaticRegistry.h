// The registry built into the program: an ordered list of entries, each a
// MIME type with its extension, component type code and creator. Lookups are
// exact and case-sensitive, and the first matching entry serves a MIME type
// that is listed twice.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/text/CString.h"
#include "loading/InterpreterRegistry.h"

class IInterpreterCreator;

struct CICERegistryEntry {
    CString mimeType;
    CString extension;  // upper case, no dot; empty for the behaviour entry
    int32_t typeCode = 0;
    IInterpreterCreator* creator = nullptr;  // a static object, not owned
};

class CICEStaticRegistry : public IInterpreterRegistry {
public:
    // Appends an entry; nothing is checked and repeats give further entries.
    void Register(const char16_t* extension, const char16_t* mimeType, int32_t typeCode, IInterpreterCreator* creator);

    int32_t GetCount() override;
    // Null buffers and a null type pointer are skipped.
    bool GetEntry(int32_t index, int32_t mimeCapacity, char16_t* mimeType, int32_t extensionCapacity,
                  char16_t* extension, int32_t* typeCode) override;
    bool CreateInterpreter(const char16_t* mimeType, IInterpreter** interpreter) override;
    // Without a matching entry the interpreter is left alone.
    void DestroyInterpreter(const char16_t* mimeType, IInterpreter* interpreter) override;

private:
    const CICERegistryEntry* Find(const char16_t* mimeType) const;

    std::vector<CICERegistryEntry> m_Entries;
};

// Forwards every operation to one static registry.
class CICEStaticRegistryForwarder : public IInterpreterRegistry {
public:
    explicit CICEStaticRegistryForwarder(CICEStaticRegistry& registry) : m_Registry(registry) {}
    int32_t GetCount() override { return m_Registry.GetCount(); }
    bool GetEntry(int32_t index, int32_t mimeCapacity, char16_t* mimeType, int32_t extensionCapacity,
                  char16_t* extension, int32_t* typeCode) override
    {
        return m_Registry.GetEntry(index, mimeCapacity, mimeType, extensionCapacity, extension, typeCode);
    }
    bool CreateInterpreter(const char16_t* mimeType, IInterpreter** interpreter) override
    {
        return m_Registry.CreateInterpreter(mimeType, interpreter);
    }
    void DestroyInterpreter(const char16_t* mimeType, IInterpreter* interpreter) override
    {
        m_Registry.DestroyInterpreter(mimeType, interpreter);
    }

private:
    CICEStaticRegistry& m_Registry;
};

// The process-wide registry, filled by RegisterBuiltInInterpreters on first
// use (thread-safe) and never changed after.
CICEStaticRegistry& GetStaticRegistry();
// The built-in rows, in their fixed order.
void RegisterBuiltInInterpreters(CICEStaticRegistry& registry);
