// What a snapshot reads of a live asset while it turns a presentation into
// canonical form: its id, its links (first link-graph parent, tree parent,
// the asset whose clock drives it), its own clock, its type code and its
// slide entries. The playback core's virtual assets implement it; the
// canonical form only compares the clocks and hands the mementos on, so it
// needs neither type whole.
#pragma once

#include <cstdint>

#include "foundation/values/GUID.h"

class CMemento;
class CVAssetTimeContext;

// One slide entry of an asset: what the asset is on one slide of its time
// parent.
struct CSnapshotSlideEntry {
    // The property values on that slide; may be absent.
    CMemento* memento = nullptr;
    int32_t slideNumber = 0;
    // The asset exists on the slide.
    bool present = false;
    // Kept in a snapshot even while absent.
    bool keepWhenAbsent = false;
};

class ISnapshotAsset {
public:
    virtual const CGUID& GetSnapshotId() const = 0;
    // The first parent of the link graph, or null.
    virtual ISnapshotAsset* GetSnapshotGraphParent() const = 0;
    // The parent in the presentation tree, or null.
    virtual ISnapshotAsset* GetSnapshotTreeParent() const = 0;
    // The asset whose clock drives this one, or null.
    virtual ISnapshotAsset* GetSnapshotTimeParent() const = 0;
    // The asset's own clock, or null; compared, never used.
    virtual const CVAssetTimeContext* GetSnapshotTimeContext() const = 0;
    virtual int32_t GetSnapshotTypeCode() const = 0;
    // False when there is no entry at the index (below 0, past the last, or
    // an empty place in the list); out is then untouched.
    virtual bool GetSnapshotSlide(int32_t index, CSnapshotSlideEntry& out) const = 0;
    virtual int32_t GetSnapshotSlideCount() const = 0;

protected:
    // Nobody owns an asset through this interface.
    ~ISnapshotAsset() = default;
};
