// The place of a virtual asset in its presentation's tree: its parent, its
// children in order and its current slide. The node links assets; it owns
// none of them.
#pragma once

#include <cstdint>
#include <vector>

class CVAsset;

class CVAssetNode {
public:
    explicit CVAssetNode(CVAsset* owner) : m_Owner(owner) {}
    CVAssetNode(const CVAssetNode&) = delete;
    CVAssetNode& operator=(const CVAssetNode&) = delete;
    // Leaves the parent's child list and leaves the children without a parent.
    ~CVAssetNode();

    CVAsset* GetOwner() const { return m_Owner; }
    CVAsset* GetParent() const { return m_Parent; }
    int32_t GetChildCount() const { return static_cast<int32_t>(m_Children.size()); }
    // An index outside the list raises the generic failure.
    CVAsset* GetChild(int32_t index) const;
    // Appends the child, taking it from its previous parent first; the owner
    // itself and its ancestors are refused (generic failure).
    void AddChild(CVAsset* child);
    // False when the asset is not a child here.
    bool RemoveChild(CVAsset* child);

    // -1 while no slide is current.
    int32_t GetCurrentSlideIndex() const { return m_CurrentSlideIndex; }
    void SetCurrentSlideIndex(int32_t index) { m_CurrentSlideIndex = index; }

private:
    CVAsset* m_Owner;
    CVAsset* m_Parent = nullptr;
    std::vector<CVAsset*> m_Children;
    int32_t m_CurrentSlideIndex = -1;
};
