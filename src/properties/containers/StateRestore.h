// Restoring a virtual asset's saved state from the mementos of its slide
// states, and dropping slide overrides that no longer differ from the
// asset's own value. The virtual assets of the playback core implement the
// two small interfaces below; nothing here owns them.
#pragma once

#include <cstdint>

#include "foundation/values/GUID.h"
#include "properties/containers/Memento.h"

// What the state restore reads of one virtual asset: its two mementos and the
// slide states of its tree node.
class IVAssetMementos {
public:
    virtual ~IVAssetMementos() = default;
    // The memento applied to the component; empty when there is none.
    virtual CMementoPtr GetInstanceMemento() const = 0;
    // The second memento the asset keeps beside it (a virtual asset's initial
    // values); empty when there is none.
    virtual CMementoPtr GetKeptMemento() const = 0;
    // Slide entries of the tree node; an entry without a state gives an empty handle.
    virtual int32_t GetSlideCount() const = 0;
    virtual CMementoPtr GetSlideMemento(int32_t index) const = 0;

    // The first slide memento at or after the index (negative indices and
    // entries without a state skipped); empty when there is none.
    CMementoPtr GetFirstSlideMementoFrom(int32_t index) const;
};

// The presentation's lookup of a virtual asset by its key.
class IVAssetLookup {
public:
    virtual ~IVAssetLookup() = default;
    // Null when no virtual asset has the key.
    virtual IVAssetMementos* FindVAsset(const CGUID& key) = 0;
};

// Applies the first slide state at or after the index to the asset's kept
// memento, then to its instance memento (stored records, and parameters that
// both already have).
void RestoreVAssetState(IVAssetMementos& asset, int32_t firstSlideIndex);

// For each property of the instance memento's class whose value every slide
// state shares with the instance memento, removes the slides' own records so
// that they inherit it again.
void PruneVAssetStateOverrides(IVAssetMementos& asset);

// A request to restore an asset's state (kinds 4 and 5) or to find the
// memento it applies to; does nothing while the client-mode flag is set.
class CStateApplyRequest {
public:
    static constexpr int32_t kRestore = 4;
    static constexpr int32_t kRestoreAndPrune = 5;

    CStateApplyRequest(IVAssetLookup* handler, int32_t kind) : m_Handler(handler), m_Kind(kind) {}
    CStateApplyRequest(int32_t stateIndex, const CGUID& target, IVAssetLookup* handler, int32_t kind)
        : m_StateIndex(stateIndex), m_Target(target), m_Handler(handler), m_Kind(kind)
    {
    }

    // Kind 4 restores from slide 0 on; kind 5 restores from slide 1 on and
    // prunes; other kinds do nothing.
    void Apply(IVAssetMementos& asset) const;
    // The instance memento of the asset with the key, for kinds up to 5 (the
    // flag is cleared then); empty for other kinds (the flag untouched), an
    // unknown key or no handler.
    CMementoPtr ResolveMemento(const CGUID& key, bool& flag) const;

    int32_t GetStateIndex() const { return m_StateIndex; }
    const CGUID& GetTarget() const { return m_Target; }
    int32_t GetKind() const { return m_Kind; }
    // Instantiating a load: whether the result is checked, and whether the new
    // instance joins the load's target asset.
    void SetFlags(bool check, bool attachToTarget)
    {
        m_Check = check;
        m_AttachToTarget = attachToTarget;
    }
    bool GetCheck() const { return m_Check; }
    bool GetAttachToTarget() const { return m_AttachToTarget; }

private:
    int32_t m_StateIndex = -1;
    CGUID m_Target;
    IVAssetLookup* m_Handler;
    int32_t m_Kind;
    bool m_Check = false;
    bool m_AttachToTarget = false;
};
