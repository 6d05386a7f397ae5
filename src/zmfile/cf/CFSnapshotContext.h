// The state of one conversion of live components into canonical form (a save,
// an export, a cached state): which presentation and which part of it is
// taken, the component node made for each asset and the buffer node made for
// each shared buffer (so each is converted once), the nodes that receive them,
// and the options that decide what is included and how object references are
// written. The presentation and the library belong to higher layers and are
// only passed through here.
//
// A conversion runs: SetRootNode, SetAssetListNode, then for each asset that
// ShouldInclude accepts and HasNodeForGuid does not know AddNodeForObject, and
// for each new buffer AddBufferNode; last LinkParents and AppendBufferNodes.
// Component nodes end up in the list ordered by asset id, buffer nodes after
// the list in the root ordered by buffer id, whatever the order of the visit.
//
// A recorded node is the context's until it is appended (a node has one
// owner); it is appended once however often that is asked, and what was never
// appended is freed with the context. Appended nodes belong to their tree,
// which must outlive the context's use of them. One thread, no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "foundation/values/GUID.h"

class CCFNode;
class CLibrary;
class CMemento;
class CPresentation;
class ISnapshotAsset;

class CCFSnapshotContext {
public:
    CCFSnapshotContext(CLibrary* owner, CPresentation* presentation, uint8_t option, uint8_t resolveReferences,
                       const CGUID& rootGuid = CGUID(), int32_t rootIndex = -1);
    CCFSnapshotContext(const CCFSnapshotContext&) = delete;
    CCFSnapshotContext& operator=(const CCFSnapshotContext&) = delete;
    // Frees the recorded nodes that were never appended; the rest and the
    // assets are not touched.
    ~CCFSnapshotContext();

    CLibrary* GetOwner() const { return m_Owner; }
    CPresentation* GetPresentation() const { return m_Presentation; }
    // Restricts the snapshot to the slides an asset is present on.
    uint8_t GetOption() const { return m_Option; }
    // Object references are written as paths now; also leaves out assets on
    // another clock than their parent's when that parent is the root asset.
    uint8_t GetResolveReferences() const { return m_ResolveReferences; }
    // Object references are marked for a later pass.
    uint8_t GetReferencesPending() const { return m_ReferencesPending; }
    void SetReferencesPending(uint8_t pending) { m_ReferencesPending = pending; }
    // Only a subtree is converted: no settings node, and clocks outside it
    // are not pulled in.
    uint8_t GetSubtree() const { return m_Subtree; }
    void SetSubtree(uint8_t subtree) { m_Subtree = subtree; }
    // The asset whose slide the root index names, and that slide (-1 none).
    const CGUID& GetRootGuid() const { return m_RootGuid; }
    int32_t GetRootIndex() const { return m_RootIndex; }

    // The node that receives the buffer nodes; with an asset, its id becomes
    // the root asset id.
    void SetRootNode(CCFNode* root, const ISnapshotAsset* rootAsset = nullptr);
    CCFNode* GetRootNode() const { return m_RootNode; }
    // The null id until SetRootNode names an asset.
    const CGUID& GetRootAssetGuid() const { return m_RootAssetGuid; }
    // The node that receives the component nodes.
    void SetAssetListNode(CCFNode* list) { m_ListNode = list; }
    CCFNode* GetAssetListNode() const { return m_ListNode; }

    // Appends a recorded component node to the list now. False when the node
    // is not one the context records, was appended already, or there is no
    // list node yet.
    bool AddToAssetList(CCFNode* node);

    bool HasNodeForGuid(const CGUID& id) const { return m_Components.count(id) != 0; }
    // Records the node made for the asset under the asset's id. A second node
    // for an id (or a null asset or node) is refused and freed: false.
    bool AddNodeForObject(ISnapshotAsset* asset, std::unique_ptr<CCFNode> node);
    // The node recorded for the id, or null.
    CCFNode* GetNodeForGuid(const CGUID& id) const;

    bool HasBufferNodeForGuid(const CGUID& id) const { return m_Buffers.count(id) != 0; }
    // Records a buffer's node; a second node for an id is refused and freed.
    bool AddBufferNode(std::unique_ptr<CCFNode> node, const CGUID& bufferId);

    // The root index when the asset's time parent is the root (and there is
    // a root index); else -1.
    int32_t MatchRootIndex(const ISnapshotAsset& asset) const;
    // Whether the asset belongs in the snapshot, by its clock, its time
    // parent and its slide entries against the options and the root.
    bool ShouldInclude(const ISnapshotAsset& asset) const;

    // In id order: each node whose asset's first graph parent was converted
    // gets that parent's id (ParentId), and joins the list when there is one.
    void LinkParents();
    // Every buffer node not yet appended joins the root node, in id order.
    void AppendBufferNodes();

private:
    struct CRecord {
        CCFNode* node = nullptr;
        ISnapshotAsset* asset = nullptr;
        // Set until the node is appended.
        std::unique_ptr<CCFNode> owned;
    };

    bool IsTimeParentRoot(const ISnapshotAsset& asset) const;
    static void Append(CCFNode& target, CRecord& record);

    CLibrary* m_Owner;
    CPresentation* m_Presentation;
    uint8_t m_Option;
    uint8_t m_ResolveReferences;
    uint8_t m_ReferencesPending = 0;
    uint8_t m_Subtree = 0;
    CGUID m_RootGuid;
    int32_t m_RootIndex;
    CGUID m_RootAssetGuid;
    CCFNode* m_RootNode = nullptr;
    CCFNode* m_ListNode = nullptr;
    std::map<CGUID, CRecord> m_Components;
    std::map<CGUID, CRecord> m_Buffers;
};

// Picks the mementos the asset's component node takes: base is the memento of
// the first slide entry; slide the memento of the first entry that is present
// on a slide other than the asset's own first one (for a scene, any slide),
// or null. True when some entry is present or not kept while absent.
bool SelectSlideMementos(const ISnapshotAsset& asset, CMemento*& base, CMemento*& slide);
