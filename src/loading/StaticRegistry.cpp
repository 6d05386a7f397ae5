/*
 * Keeps the table of interpreters built into the program and makes or destroys them through each
 * entry's creator. Lookups go by MIME type, enumeration by index. The table is filled once, on
 * first use, and callers elsewhere reach it through a forwarder object.
 */
#include "loading/StaticRegistry.h"

#include <algorithm>

#include "loading/Interpreter.h"

namespace {

// The text cut to capacity - 1 characters and terminated; nothing for a
// null buffer or no room at all.
void CopyCut(const CString& text, int32_t capacity, char16_t* buffer)
{
    if (!buffer || capacity < 1)
        return;
    // One place is kept for the terminator: with capacity 4, a text of 5 characters is cut to 3,
    // and with capacity 1 only the terminator is written.
    const int32_t count = std::min(text.GetLength(), capacity - 1);
    std::copy_n(text.GetText(), count, buffer);
    buffer[count] = u'\0';
}

}  // namespace

void CICEStaticRegistry::Register(const char16_t* extension, const char16_t* mimeType, int32_t typeCode,
                                  IInterpreterCreator* creator)
{
    // Null texts become empty ones. The creator is kept as a bare pointer and used later, so it
    // must live as long as the entry.
    m_Entries.push_back({CString(mimeType ? mimeType : u""), CString(extension ? extension : u""), typeCode, creator});
}

int32_t CICEStaticRegistry::GetCount()
{
    return static_cast<int32_t>(m_Entries.size());
}

bool CICEStaticRegistry::GetEntry(int32_t index, int32_t mimeCapacity, char16_t* mimeType, int32_t extensionCapacity,
                                  char16_t* extension, int32_t* typeCode)
{
    if (index < 0 || index >= GetCount())
        return false;
    const CICERegistryEntry& entry = m_Entries[static_cast<size_t>(index)];
    CopyCut(entry.mimeType, mimeCapacity, mimeType);
    CopyCut(entry.extension, extensionCapacity, extension);
    if (typeCode)
        *typeCode = entry.typeCode;
    return true;
}

const CICERegistryEntry* CICEStaticRegistry::Find(const char16_t* mimeType) const
{
    if (!mimeType)
        return nullptr;
    const CString key(mimeType);
    // The first match in order of registration wins; a later entry with the same MIME type is
    // counted and listed but not reached from here.
    for (const CICERegistryEntry& entry : m_Entries) {
        if (entry.mimeType.GetLength() == key.GetLength() && entry.mimeType == key)
            return &entry;
    }
    return nullptr;
}

bool CICEStaticRegistry::CreateInterpreter(const char16_t* mimeType, IInterpreter** interpreter)
{
    const CICERegistryEntry* entry = Find(mimeType);
    if (!entry)
        return false;
    // True is returned even if this is null, for want of a creator or of memory, so callers must
    // check the pointer too. For an unknown type the out pointer is left as it was.
    IInterpreter* made = entry->creator ? entry->creator->Create() : nullptr;
    if (interpreter)
        *interpreter = made;
    else if (made)
        entry->creator->Destroy(made);  // nowhere to put it
    return true;
}

void CICEStaticRegistry::DestroyInterpreter(const char16_t* mimeType, IInterpreter* interpreter)
{
    // The creator is found by MIME type, so the interpreter must come back under the type it was
    // made for.
    const CICERegistryEntry* entry = Find(mimeType);
    if (entry && entry->creator)
        entry->creator->Destroy(interpreter);
}

CICEStaticRegistry& GetStaticRegistry()
{
    // Filled here rather than by static registration objects, which a static
    // library may leave out of the program.
    static CICEStaticRegistry registry = [] {
        CICEStaticRegistry filled;
        RegisterBuiltInInterpreters(filled);
        return filled;
    }();
    return registry;
}

IInterpreterRegistry& GetInterpreterRegistry()
{
    // The argument is evaluated first, so the table is filled before the forwarder exists and is
    // destroyed after it.
    static CICEStaticRegistryForwarder forwarder(GetStaticRegistry());
    return forwarder;
}
