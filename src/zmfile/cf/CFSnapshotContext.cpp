/*
 * Gathers the nodes built for a snapshot's assets and buffers under their GUIDs and then moves
 * them into the tree. A record owns its node until Append hands it over; its plain pointer
 * remains, so lookups by GUID still work afterwards. ShouldInclude decides from clocks and slides
 * whether an asset belongs in the snapshot. LinkParents and AppendBufferNodes come after the nodes
 * are registered, and need the list node and root node set to move anything. SelectSlideMementos
 * uses no context state.
 */
#include "zmfile/cf/CFSnapshotContext.h"

#include "foundation/values/ComponentTypes.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/SnapshotAsset.h"

CCFSnapshotContext::CCFSnapshotContext(CLibrary* owner, CPresentation* presentation, uint8_t option,
                                       uint8_t resolveReferences, const CGUID& rootGuid, int32_t rootIndex)
    : m_Owner(owner),
      m_Presentation(presentation),
      m_Option(option),
      m_ResolveReferences(resolveReferences),
      m_RootGuid(rootGuid),
      m_RootIndex(rootIndex)
{
}

CCFSnapshotContext::~CCFSnapshotContext() = default;

void CCFSnapshotContext::SetRootNode(CCFNode* root, const ISnapshotAsset* rootAsset)
{
    m_RootNode = root;
    // Without a root asset the GUID set earlier stays in force.
    if (rootAsset)
        m_RootAssetGuid = rootAsset->GetSnapshotId();
}

void CCFSnapshotContext::Append(CCFNode& target, CRecord& record)
{
    // Moving the owner out leaves it null, so a record is appended at most once however often this
    // is called.
    if (record.owned)
        target.AddChild(std::move(record.owned));
}

bool CCFSnapshotContext::AddToAssetList(CCFNode* node)
{
    if (!node || !m_ListNode)
        return false;
    for (auto& [id, record] : m_Components) {
        // The map is keyed by GUID, so finding a record by its node takes a linear search.
        if (record.node != node)
            continue;
        if (!record.owned)
            return false;
        Append(*m_ListNode, record);
        return true;
    }
    return false;
}

bool CCFSnapshotContext::AddNodeForObject(ISnapshotAsset* asset, std::unique_ptr<CCFNode> node)
{
    if (!asset || !node)
        return false;
    CRecord record;
    record.node = node.get();
    record.asset = asset;
    record.owned = std::move(node);
    // On a duplicate id the first record stays, and the new node is destroyed with the local
    // record; the caller has already given it up.
    return m_Components.try_emplace(asset->GetSnapshotId(), std::move(record)).second;
}

CCFNode* CCFSnapshotContext::GetNodeForGuid(const CGUID& id) const
{
    auto found = m_Components.find(id);
    return found != m_Components.end() ? found->second.node : nullptr;
}

bool CCFSnapshotContext::AddBufferNode(std::unique_ptr<CCFNode> node, const CGUID& bufferId)
{
    if (!node)
        return false;
    CRecord record;
    record.node = node.get();
    record.owned = std::move(node);
    return m_Buffers.try_emplace(bufferId, std::move(record)).second;
}

bool CCFSnapshotContext::IsTimeParentRoot(const ISnapshotAsset& asset) const
{
    const ISnapshotAsset* timeParent = asset.GetSnapshotTimeParent();
    return timeParent && timeParent->GetSnapshotId() == m_RootGuid;
}

int32_t CCFSnapshotContext::MatchRootIndex(const ISnapshotAsset& asset) const
{
    // With a root index of 2, an asset whose time parent is the root gives 2 and any other gives
    // -1.
    return m_RootIndex != -1 && IsTimeParentRoot(asset) ? m_RootIndex : -1;
}

bool CCFSnapshotContext::ShouldInclude(const ISnapshotAsset& asset) const
{
    CSnapshotSlideEntry entry;
    if (m_ResolveReferences) {
        // A child of the root asset that runs on a clock other than the
        // root's own is the root's media, not part of the slide taken.
        const ISnapshotAsset* parent = asset.GetSnapshotTreeParent();
        if (parent && parent->GetSnapshotId() == m_RootAssetGuid) {
            const CVAssetTimeContext* parentClock = parent->GetSnapshotTimeContext();
            const ISnapshotAsset* timeParent = asset.GetSnapshotTimeParent();
            const CVAssetTimeContext* drivingClock = timeParent ? timeParent->GetSnapshotTimeContext() : nullptr;
            // An asset without a time parent has a null driving clock, so it is left out whenever
            // the parent has a clock.
            if (parentClock && parentClock != drivingClock)
                return false;
        }
    }
    const bool onRoot = IsTimeParentRoot(asset);
    // For a chosen root slide this answer is final: the slide must exist, and its presence flag
    // counts only when m_Option is set.
    if (m_RootIndex != -1 && onRoot)
        return asset.GetSnapshotSlide(m_RootIndex, entry) && (!m_Option || entry.present);
    if (!m_Option)
        return true;
    if (onRoot && asset.GetSnapshotSlide(m_RootIndex, entry) && entry.present)
        return true;
    // The first slide is where every asset starts; it alone does not count.
    for (int32_t i = 1; i < asset.GetSnapshotSlideCount(); ++i) {
        if (asset.GetSnapshotSlide(i, entry) && entry.present)
            return true;
    }
    return false;
}

void CCFSnapshotContext::LinkParents()
{
    for (auto& [id, record] : m_Components) {
        const ISnapshotAsset* parent = record.asset->GetSnapshotGraphParent();
        // The parent id is written only if the parent has a node here, so no id points outside the
        // snapshot. Nodes already moved by AddToAssetList are still reached through the plain
        // pointer.
        if (parent && HasNodeForGuid(parent->GetSnapshotId()))
            record.node->SetProperty(kCFPropParentId, CCFValueHolder(parent->GetSnapshotId()));
        if (m_ListNode)
            Append(*m_ListNode, record);
    }
}

void CCFSnapshotContext::AppendBufferNodes()
{
    if (!m_RootNode)
        return;
    for (auto& [id, record] : m_Buffers)
        Append(*m_RootNode, record);
}

bool SelectSlideMementos(const ISnapshotAsset& asset, CMemento*& base, CMemento*& slide)
{
    base = nullptr;
    slide = nullptr;
    bool found = false;
    // A scene's slides all count; another asset's own first slide does not.
    const int32_t skippedSlide = asset.GetSnapshotTypeCode() == kTypeScene ? -1 : 0;
    for (int32_t i = 0; i < asset.GetSnapshotSlideCount(); ++i) {
        CSnapshotSlideEntry entry;
        if (!asset.GetSnapshotSlide(i, entry))
            continue;
        if (!base)
            base = entry.memento;
        if (!entry.present && entry.keepWhenAbsent)
            continue;
        found = true;
        // For a non-scene asset with slides 0 and 2 both present, base comes from slide 0 and
        // slide from slide 2. A scene whose slide 0 is present gets both from slide 0.
        if (entry.present && entry.slideNumber != skippedSlide) {
            slide = entry.memento;
            return true;
        }
    }
    // True with a null slide means that some entry counted but none supplied a slide of its own,
    // so the caller has base alone.
    return found;
}
