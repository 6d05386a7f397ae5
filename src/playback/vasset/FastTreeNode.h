// The link graph under the virtual assets: a node has ordered parents and
// ordered children, and may have several parents. The library links its
// source assets to the source assets of their child components here, and the
// save walks those links; the presentation tree (CVAssetNode) is separate.
//
// Neither list owns its nodes. Misuse (a second parent link, an index outside
// a list, removing what is not linked) raises kErrorTreeLink. A node that is
// destroyed leaves the lists of its parents and children, so no node keeps a
// pointer to it.
#pragma once

#include <cstdint>

#include "foundation/errors/ZVException.h"
#include "foundation/values/GUID.h"
#include "playback/vasset/GraphLinks.h"

// A misused link of the graph or of the presentation tree.
constexpr uint32_t kErrorTreeLink = ModuleErrorCode(22004);  // 0x800455F4

class FastTreeNode {
public:
    FastTreeNode() = default;
    FastTreeNode(const FastTreeNode&) = delete;
    FastTreeNode& operator=(const FastTreeNode&) = delete;
    virtual ~FastTreeNode();

    // Appends; a node already listed as a parent (or null) is refused.
    virtual void AddParent(FastTreeNode* node);
    virtual void RemoveParentAt(int32_t index);
    // Erases the first occurrence; an absent node is refused.
    virtual void RemoveParent(FastTreeNode* node);
    // Empties both lists and clears the mark; the virtual asset replaces it.
    virtual void Initialize();
    // Keeps the low byte.
    virtual void SetMark(int32_t value) { m_Mark = static_cast<uint8_t>(value & 0xFF); }
    virtual int32_t GetMark() const { return m_Mark; }
    virtual FastTreeNode* GetParent(int32_t index) const;
    virtual int32_t GetParentCount() const { return static_cast<int32_t>(m_Parents.size()); }
    // Every parent removes this node from its children; then no parent is left.
    virtual void DetachFromParents();
    // Appends and answers true when the node is not a child yet; a node that
    // is one answers false, or is refused when strict.
    virtual bool AddChild(FastTreeNode* node, bool strict);
    virtual FastTreeNode* GetChild(int32_t index) const;
    virtual bool HasChild(const FastTreeNode* node) const;
    virtual int32_t GetChildCount() const { return static_cast<int32_t>(m_Children.size()); }
    virtual void RemoveChildAt(int32_t index);
    // Erases the first occurrence; an absent node is refused.
    virtual void RemoveChild(FastTreeNode* node);
    // Every child removes this node from its parents; then no child is left.
    virtual void DetachFromChildren();
    // Highest priority first; equal priorities keep their order.
    virtual void SortChildren();
    virtual int32_t GetPriority() const = 0;

private:
    CGraphLinks m_Parents;
    CGraphLinks m_Children;
    // Last, so that a derived class's small fields share its padding.
    uint8_t m_Mark = 0;
};

// The graph node of a virtual asset: two-sided links, and the fields by which
// the library knows its source assets.
class CVAssetGraphNode : public FastTreeNode {
public:
    // Refuses, besides what the plain node refuses, this node itself and its
    // ancestors: a loop would let walks over the links run forever.
    bool AddChild(FastTreeNode* node, bool strict) override;
    // This node's RemoveChild, then the node's RemoveParent (this).
    virtual void UnlinkChild(FastTreeNode* node);
    // This node's AddChild; when that added the node, its AddParent (this).
    // Whether it linked.
    virtual bool LinkChild(FastTreeNode* node, bool strict);
    virtual const CGUID& GetId() const = 0;
    virtual void SetId(const CGUID& id) = 0;

    // The id under which the library keeps the asset as a source asset; null
    // for ordinary instances.
    const CGUID& GetLibrarySourceId() const { return m_LibrarySourceId; }
    void CopyLibrarySourceId(const CGUID& id) { m_LibrarySourceId = id; }
    bool IsLibrarySource() const { return m_IsLibrarySource; }
    void SetLibrarySource(bool isSource) { m_IsLibrarySource = isSource; }

private:
    // True when the node is this one or lies above it.
    bool IsSelfOrAncestor(const FastTreeNode* node) const;

    bool m_IsLibrarySource = false;
    CGUID m_LibrarySourceId;
};
