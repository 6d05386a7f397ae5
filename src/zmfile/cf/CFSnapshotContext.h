// The state of one conversion of live components into canonical form (a save,
// an export, a cached state): which presentation is taken and the options
// that decide how object references are written. The presentation and the
// library belong to higher layers and are only passed through here.
#pragma once

#include <cstdint>

#include "foundation/values/GUID.h"

class CLibrary;
class CPresentation;

class CCFSnapshotContext {
public:
    CCFSnapshotContext(CLibrary* owner, CPresentation* presentation, uint8_t option, uint8_t resolveReferences,
                       const CGUID& rootGuid = CGUID(), int32_t rootIndex = -1)
        : m_Owner(owner),
          m_Presentation(presentation),
          m_Option(option),
          m_ResolveReferences(resolveReferences),
          m_RootGuid(rootGuid),
          m_RootIndex(rootIndex)
    {
    }

    CLibrary* GetOwner() const { return m_Owner; }
    CPresentation* GetPresentation() const { return m_Presentation; }
    // Set when the snapshot is written relative to a target.
    uint8_t GetOption() const { return m_Option; }
    // Object references are written as paths now.
    uint8_t GetResolveReferences() const { return m_ResolveReferences; }
    // Object references are marked for a later pass.
    uint8_t GetReferencesPending() const { return m_ReferencesPending; }
    void SetReferencesPending(uint8_t pending) { m_ReferencesPending = pending; }
    const CGUID& GetRootGuid() const { return m_RootGuid; }
    int32_t GetRootIndex() const { return m_RootIndex; }

private:
    CLibrary* m_Owner;
    CPresentation* m_Presentation;
    uint8_t m_Option;
    uint8_t m_ResolveReferences;
    uint8_t m_ReferencesPending = 0;
    CGUID m_RootGuid;
    int32_t m_RootIndex;
};
