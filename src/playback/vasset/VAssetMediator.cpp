/*
 * Keeps the registry of live assets and changes the tree on their behalf, so that tree nodes,
 * clocks and linked components stay in step; work on components is passed to the host. Detaches
 * and disposals can also be queued and are carried out later by the two processing methods. A
 * queued asset points back to this mediator, and NotePending brings that mark in line with both
 * queues after they change.
 */
#include "playback/vasset/VAssetMediator.h"

#include <algorithm>
#include <utility>

#include "foundation/errors/ZVException.h"
#include "playback/presentation/Presentation.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetTimeContext.h"

CVAsset* CVAssetMediator::FindById(const CGUID& id)
{
    return m_Assets.Find(id);
}

void CVAssetMediator::Register(CVAsset* asset)
{
    if (asset)
        m_Assets.Insert(asset->GetId(), asset);
}

// An asset that shares its id with the registered one must not take that
// one's entry with it.
void CVAssetMediator::Unregister(CVAsset* asset)
{
    if (!asset)
        return;
    m_Assets.EraseIf(asset->GetId(), asset);
}

void CVAssetMediator::LinkRealAssets(CVAsset* parent, CVAsset* child)
{
    ZV_CHECK(m_Host, kErrorGeneric, "components linked without a presentation");
    m_Host->LinkRealAssets(parent, child);
}

void CVAssetMediator::UnlinkRealAssets(CVAsset* parent, CVAsset* child)
{
    ZV_CHECK(m_Host, kErrorGeneric, "components unlinked without a presentation");
    m_Host->UnlinkRealAssets(parent, child);
}

CAsset* CVAssetMediator::LoadRealAsset(CVAsset* asset)
{
    ZV_CHECK(m_Host, kErrorGeneric, "a component loaded without a presentation");
    ZV_CHECK(asset != nullptr, kErrorGeneric, "a component loaded for no asset");
    return m_Host->LoadRealAsset(asset, true);
}

bool CVAssetMediator::AttachChild(CVAsset* parent, CVAsset* child)
{
    ZV_CHECK(parent && parent->GetTreeNode(), kErrorGeneric, "a child attached to no tree node");
    // The tree comes first: AddChild takes the child from a former parent and refuses the parent
    // itself or an ancestor, before any clock hears of it.
    parent->GetTreeNode()->AddChild(child);
    CVAssetTimeContext* clock = parent->GetTimeContext();
    if (!clock)
        clock = parent->GetTimeParentContext();
    ZV_CHECK(clock != nullptr, kErrorGeneric, "a child attached where no clock drives it");
    clock->AddAssetRecursive(child);
    return true;
}

bool CVAssetMediator::DetachChild(CVAsset* parent, CVAsset* child)
{
    ZV_CHECK(child != nullptr, kErrorGeneric, "no child to detach");
    // The child leaves its clock and its component link while it still hangs in the tree;
    // RemoveChild comes last, as it clears the child's parent.
    if (CVAssetTimeContext* clock = child->GetTimeParentContext())
        clock->RemoveAssetRecursive(child);
    ZV_CHECK(parent && parent->GetTreeNode(), kErrorGeneric, "a child detached from no tree node");
    UnlinkRealAssets(parent, child);
    parent->GetTreeNode()->RemoveChild(child);
    return true;
}

// Children first, on a work list: the tree may be deep.
void CVAssetMediator::DisposeTree(CVAsset* asset)
{
    if (!asset)
        return;
    std::vector<CVAsset*> work{asset};
    while (!work.empty()) {
        CVAsset* next = work.back();
        CVAssetNode* node = next->FindTreeNode();
        // Goes down by the first child only; DetachChild later takes that child out of the
        // parent's node, which is what moves the loop on. With A holding B and C, the order is B,
        // C, A.
        if (node && node->GetChildCount() > 0) {
            work.push_back(node->GetChild(0));
            continue;
        }
        work.pop_back();
        if (CVAsset* parent = next->GetTreeParent())
            DetachChild(parent, next);
        next->SetRealAssetComponent(nullptr, true);
        Unregister(next);
    }
}

CVAssetMediator::~CVAssetMediator()
{
    ReleaseQueues();
}

void CVAssetMediator::QueueDetach(CVAsset* asset)
{
    if (!asset)
        return;
    m_PendingDetaches.push_back(asset);
    NotePending(asset);
}

void CVAssetMediator::QueueDispose(CVAsset* asset)
{
    if (!asset)
        return;
    m_PendingDisposals.insert(asset);
    NotePending(asset);
}

void CVAssetMediator::CloneChildren(CVAsset* source, CVAsset* destination)
{
    ZV_CHECK(source && destination, kErrorGeneric, "children copied from or to no asset");
    const CVAssetNode* node = source->FindTreeNode();
    for (int32_t i = 0; node && i < node->GetChildCount(); ++i)
        destination->GetTreeNode()->AddChild(node->GetChild(i)->CreateCopy(true, true));
}

CString CVAssetMediator::GetBaseURL()
{
    return m_Host ? m_Host->GetBaseURL() : CString();
}

std::vector<CVAsset*> CVAssetMediator::FindAssets(const CGUID& id)
{
    std::vector<CVAsset*> found;
    // Matches the asset registered under the id as well as those that name it as their source, so
    // one id may give several assets.
    for (const auto& [key, asset] : m_Assets)
        if (key == id || asset->GetNodeId() == id)
            found.push_back(asset);
    return found;
}

CMemento* CVAssetMediator::GetAssetMemento(CVAsset* asset)
{
    return asset ? asset->GetMemento() : nullptr;
}

void CVAssetMediator::ForgetPending(CVAsset* asset)
{
    // QueueDetach does not test for duplicates, so the list may hold the asset more than once and
    // all its entries must go.
    m_PendingDetaches.erase(std::remove(m_PendingDetaches.begin(), m_PendingDetaches.end(), asset),
                            m_PendingDetaches.end());
    m_PendingDisposals.erase(asset);
    asset->SetPendingIn(nullptr);
}

void CVAssetMediator::NotePending(CVAsset* asset)
{
    const bool queued = m_PendingDisposals.count(asset) != 0 ||
                        std::find(m_PendingDetaches.begin(), m_PendingDetaches.end(), asset) != m_PendingDetaches.end();
    // An asset in both queues keeps its mark until it has left both, and a mark that names another
    // mediator is not touched.
    if (queued)
        asset->SetPendingIn(this);
    else if (asset->GetPendingIn() == this)
        asset->SetPendingIn(nullptr);
}

void CVAssetMediator::ReleaseQueues()
{
    // Both queues are emptied before NotePending looks, so it finds the asset in neither and
    // clears the mark.
    const std::vector<CVAsset*> detaches = std::exchange(m_PendingDetaches, {});
    const std::set<CVAsset*> disposals = std::exchange(m_PendingDisposals, {});
    for (CVAsset* asset : detaches)
        NotePending(asset);
    for (CVAsset* asset : disposals)
        NotePending(asset);
}

CVAsset* CVAssetMediator::FindByNameAndType(const CString& name, int32_t typeMask) const
{
    // Every bit of the mask must be set: for kAnyComponent, 0x1000000, a type code of 0x1000004
    // passes and 0x4 does not, while a mask of 0 lets any type through.
    for (const auto& [id, asset] : m_Assets)
        if ((asset->GetTypeCode() & typeMask) == typeMask && asset->GetName() == name)
            return asset;
    return nullptr;
}

void CVAssetMediator::RegisterTree(CVAsset* asset)
{
    std::vector<CVAsset*> work;
    if (asset)
        work.push_back(asset);
    while (!work.empty()) {
        CVAsset* next = work.back();
        work.pop_back();
        m_Assets.Insert(next->GetId(), next);
        next->SetMediator(this);
        const CVAssetNode* node = next->FindTreeNode();
        // Without a tree node the count starts at -1 and the loop does not run.
        for (int32_t i = node ? node->GetChildCount() - 1 : -1; i >= 0; --i)
            work.push_back(node->GetChild(i));
    }
}

void CVAssetMediator::BroadcastToAll(bool unclocked)
{
    for (const auto& [id, asset] : m_Assets)
        asset->SetUnclocked(unclocked);
}

void CVAssetMediator::ProcessPendingDetaches()
{
    // Taken first: a detach may queue another for the next frame.
    const std::vector<CVAsset*> queued = std::exchange(m_PendingDetaches, {});
    for (CVAsset* asset : queued)
        NotePending(asset);
    for (CVAsset* asset : queued)
        asset->Detach();
}

void CVAssetMediator::ProcessPendingDisposals()
{
    while (!m_PendingDisposals.empty()) {
        // Entries are taken one at a time and leave the set before Dispose runs, because disposing
        // may queue further assets and change the set.
        CVAsset* asset = *m_PendingDisposals.begin();
        m_PendingDisposals.erase(m_PendingDisposals.begin());
        NotePending(asset);
        asset->Dispose(false);
    }
}

void CVAssetMediator::Clear()
{
    // Registered assets get no call when the registry is dropped; only queued ones are touched, to
    // clear their mark.
    m_Assets.Clear();
    ReleaseQueues();
}
