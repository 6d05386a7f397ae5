// A registry of interpreters: for each MIME type it serves, the file
// extension, the component type code its interpreter fills, and the making
// and destroying of that interpreter. The interpreter coordinator reads
// registries into its cache; the program's built-in one is process-wide.
#pragma once

#include <cstdint>

class IInterpreter;

class IInterpreterRegistry {
public:
    virtual ~IInterpreterRegistry() = default;
    virtual int32_t GetCount() = 0;
    // Copies the entry's texts, each cut to capacity - 1 characters and
    // terminated; false for an index outside 0..count - 1.
    virtual bool GetEntry(int32_t index, int32_t mimeCapacity, char16_t* mimeType, int32_t extensionCapacity,
                          char16_t* extension, int32_t* typeCode) = 0;
    // True when an entry matched the MIME type.
    virtual bool CreateInterpreter(const char16_t* mimeType, IInterpreter** interpreter) = 0;
    virtual void DestroyInterpreter(const char16_t* mimeType, IInterpreter* interpreter) = 0;
};

// The registry built into the program: a stateless object that forwards to
// the process-wide CICEStaticRegistry (StaticRegistry.h). This is the object
// the coordinator registers and unregisters.
IInterpreterRegistry& GetInterpreterRegistry();
