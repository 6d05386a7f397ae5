// An instance record of a load: the type code of a component node that names
// a source asset, the node's properties (5 its own id, 6 its source's id)
// converted from the canonical form, its place in the tree with its slide
// states (the type-20 child) and its own clock (the type-8 child). The
// presentation instantiates these records into its virtual-asset tree.
//
// Beside the record: the captures that turn live assets, their library
// sources and buffers into canonical-form nodes, and the re-identification
// that gives a loaded list fresh ids.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/memory/SmallObjectPool.h"
#include "loading/ActivationTargets.h"
#include "playback/aspects/SceneAspectCache.h"
#include "playback/aspects/TimeAspectCache.h"
#include "properties/containers/Memento.h"

class CCFSnapshotContext;
class CStateApplyRequest;
class CVAsset;
class IVAssetMediator;

class CVAssetCache : public IInstanceRecord, public CPooledAllocation<CVAssetCache> {
public:
    // Reads the node's type code (CCanonicalException when it is missing or
    // no number), all its properties and its time and scene children.
    explicit CVAssetCache(const CCFNode& node);
    ~CVAssetCache() override = default;
    CVAssetCache(const CVAssetCache&) = delete;
    CVAssetCache& operator=(const CVAssetCache&) = delete;

    int32_t GetTypeCode() const override { return m_TypeCode; }
    CPropertyContainer& GetProperties() override { return *m_Memento; }
    const CMementoPtr& GetMemento() const { return m_Memento; }
    SceneAspectCache& GetSlideStates() { return m_SlideStates; }
    // Null unless the node has a clock of its own.
    const TimeAspectCache* GetTimeContext() const { return m_TimeContext.get(); }

    // Once every asset of the list exists: restores the asset's own clock,
    // rebuilds its slide states, attaches it to its parent and its driving
    // clock, and marks it dynamic when the request checks its instances
    // (the answer). No mediator is the generic failure. The first-state
    // memento goes to SceneAspectCache::ApplyTo.
    virtual bool Instantiate(CVAsset& asset, IVAssetMediator* mediator, const CStateApplyRequest& request,
                             CMementoPtr firstState = {});
    // Asset ids held in the slide states and clock actions, old to new.
    void RemapIds(const std::map<CGUID, CGUID>& ids);
    int32_t GetMemorySize() const;

private:
    int32_t m_TypeCode;
    CMementoPtr m_Memento;
    SceneAspectCache m_SlideStates;
    // Kept by the few instances with a clock of their own: records stay for
    // every restart, one per instance.
    std::unique_ptr<TimeAspectCache> m_TimeContext;
};

class CVAssetCacheMaker : public IInstanceRecordMaker {
public:
    std::unique_ptr<IInstanceRecord> MakeInstanceRecord(const CCFNode& node) override
    {
        return std::make_unique<CVAssetCache>(node);
    }
};

// ---- Captures (difference mode: only values that differ from a reference)

// The asset and its included subtree, then the library's sources unless
// instanceOnly or the context has no library.
void CaptureVAssetTree(CVAsset* asset, CCFSnapshotContext& context, bool instanceOnly);
// One instance node per asset present or kept on some slide (the subtree with
// recursive), in tree order, into the context's asset list (its root node
// without one). A null asset or one without slide mementos raises the
// generic failure.
void CaptureInstance(CVAsset* asset, CCFSnapshotContext& context, bool recursive);
// The source's node once per id, with its buffer; with recursive the link
// graph below it too.
void CaptureSourceAsset(CVAsset* sourceAsset, CCFSnapshotContext& context, bool recursive);
// The buffer's node once per id; a kind without a converter, or a converter
// that makes no node, raises the generic failure.
void CaptureBuffer(const CGUID& bufferId, CVAsset* sourceAsset, CCFSnapshotContext& context);
void CaptureLibrarySources(CCFSnapshotContext& context);

// Gives the records fresh ids (when assignNewIds) consistently across the
// list: parent and time-parent ids that name another record follow it. The
// root record is re-parented under newRootParentId, and its time parent
// becomes newTimeParentId where it was oldRootRef. Answers the root's
// (new) id; idMapOut receives the old-to-new map.
CGUID ReidentifyInstances(std::vector<std::unique_ptr<IInstanceRecord>>& records, const CGUID& oldRootId,
                          const CGUID& oldRootRef, const CGUID& newRootParentId, const CGUID& newTimeParentId,
                          bool assignNewIds, std::map<CGUID, CGUID>* idMapOut);
