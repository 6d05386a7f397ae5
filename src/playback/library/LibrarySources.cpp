// CLibrary: making source assets (from live components and from stored
// definitions), linking them, instantiating them into a scene, and letting
// go of them.
#include <memory>
#include <vector>

#include "components/asset/Asset.h"
#include "components/asset/ComponentFactory.h"
#include "foundation/values/ComponentTypes.h"
#include "media/buffers/SharedBuffer.h"
#include "playback/actions/AssetActionFactory.h"
#include "playback/library/Library.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/GraphCopyWalk.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetSlideState.h"
#include "properties/events/EventTargets.h"

// ---------------------------------------------------------------------------
// Making source assets

CVAsset* CLibrary::MakeSourceAsset(CAsset* component, bool& inserted)
{
    // Cleared before the checks, so a call that throws still leaves the caller's flag at false.
    inserted = false;
    ZV_CHECK(component != nullptr, kErrorLibraryNullArgument, "no component to define");
    // The asset takes the component into a handle of its own.
    ZV_CHECK(component->GetVirtualAsset() == nullptr, kErrorGeneric, "a component another asset holds");
    const int32_t type = component->GetTypeCode();
    const CString name = component->GetName();
    CGUID id = g_RootEventTarget;  // the one id of a scene
    if (type != kTypeScene)
        id.Create();
    // The asset is not built from the component directly: the component writes its properties into
    // a memento of its own type code, and the factory makes the asset from that.
    // AddSourceAssetFromMemento enters at the same factory call with a stored memento.
    CMementoPtr memento = CMemento::Create(type);
    component->CopyMementoTo(memento.Get());
    std::unique_ptr<CVAsset> asset(GetAssetActionFactory().Create(type, memento, m_Host));
    ZV_CHECK(asset != nullptr, kErrorLibraryNotFound, "no asset class for a component's type");
    asset->SetMediator(this);
    asset->SetId(id);
    asset->SetNodeId(id);
    asset->SetName(name);
    asset->SetRealAssetComponent(component, false);
    if (component->HasSharedBuffer()) {
        if (CSharedBuffer* buffer = component->GetSharedBuffer()) {
            const CGUID bufferId = *buffer->GetUniqueID();
            // Components may share a buffer. The first to arrive puts it in the cache, and later
            // ones only note its id on their asset.
            if (!m_SharedBuffers.count(bufferId))
                CacheBuffer(asset->GetRealAssetHandle(), bufferId, false);
            asset->CopyLibrarySourceId(bufferId);
        }
    }
    // The asset is returned whether or not its id was free, so the flag tells the caller who owns
    // it: once inserted it belongs to the map, which ClearSourceAssets empties by deleting; if
    // refused it is still the caller's to delete.
    inserted = m_Sources.Insert(id, asset.get());
    asset->SetLibrarySource(true);
    return asset.release();
}

CVAsset* CLibrary::AddSourceAsset(CAsset* component)
{
    bool inserted = false;
    CVAsset* asset = MakeSourceAsset(component, inserted);
    // Carries on below the new asset until every component reached in the subtree has been
    // visited.
    ConvertChildrenToSourceAssets(asset);
    return asset;
}

int32_t CLibrary::ConvertChildrenToSourceAssets(CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorLibraryNullArgument, "no asset to convert the children of");
    // Each asset made is converted in turn; the list stands in for recursion.
    std::vector<CVAsset*> pending{asset};
    while (!pending.empty()) {
        CVAsset* current = pending.back();
        pending.pop_back();
        CAsset* component = current->GetRealAssetHandle().Get();
        if (!component)
            continue;
        // The kinds are copied out first, because the loop below removes children from the very
        // component that answers these calls.
        std::vector<uint32_t> kinds;
        for (int32_t i = 0; i < component->GetChildKindCount(); ++i)
            kinds.push_back(component->GetChildKind(i));
        for (uint32_t kind : kinds) {
            // Runs from the last index down, since RemoveChild takes the current one out. With
            // three children it visits 2, 1, 0; counting up, removing child 0 would move the next
            // one into its place and the loop would skip it.
            for (int32_t i = component->GetChildCount(kind) - 1; i >= 0; --i) {
                CAsset* child = component->GetChild(kind, i);
                bool inserted = false;
                CVAsset* childAsset = MakeSourceAsset(child, inserted);
                if (!inserted) {
                    // Only a scene shares its id, and a scene is never a child.
                    delete childAsset;
                    continue;
                }
                // Linking comes before removal. By now the child's asset holds the component in
                // its own handle, so the child does not depend on its old parent when RemoveChild
                // lets it go.
                current->LinkChild(childAsset, true);
                component->RemoveChild(child);
                pending.push_back(childAsset);
            }
        }
    }
    // The result carries no information; failures leave as exceptions.
    return 0;
}

bool CLibrary::AddSourceAssetFromMemento(const CGUID& id, const CGUID& bufferId, const CMementoPtr& memento)
{
    ZV_CHECK(memento, kErrorLibraryNullArgument, "a definition without properties");
    // A known id is answered before anything is created, so the definition already stored stays
    // untouched.
    if (FindById(id))
        return false;
    CVAsset* asset = GetAssetActionFactory().Create(memento->GetTypeCode(), memento, m_Host);
    ZV_CHECK(asset != nullptr, kErrorLibraryNullArgument, "no asset class for a definition's type");
    asset->SetMediator(this);
    m_Sources.Insert(id, asset);
    asset->SetId(id);
    asset->SetNodeId(id);
    // A definition that names a buffer starts out unresolved: the flag is set to false here, and
    // the first TestAndSetResolved turns it on. Without a buffer id the flag stays as the factory
    // left it.
    if (!bufferId.IsNull()) {
        asset->CopyLibrarySourceId(bufferId);
        asset->SetLibrarySource(false);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Links between definitions

void CLibrary::LinkSourceAssets(const CGUID& parentId, const CGUID& childId)
{
    // Both ends are looked up before anything is linked, so a missing one leaves the graph as it
    // was.
    CVAsset* parent = FindById(parentId);
    ZV_CHECK(parent != nullptr, kErrorLibraryNotFound, "a parent definition not found");
    CVAsset* child = FindById(childId);
    ZV_CHECK(child != nullptr, kErrorLibraryNotFound, "a child definition not found");
    parent->AddChildThroughMediator(child);
}

int32_t CLibrary::GetSourceChildCount(const CGUID& id)
{
    CVAsset* asset = FindById(id);
    ZV_CHECK(asset != nullptr, kErrorLibraryNotFound, "a definition not found");
    return asset->GetChildCount();
}

CGUID CLibrary::GetSourceChildId(const CGUID& id, int32_t index)
{
    CVAsset* asset = FindById(id);
    ZV_CHECK(asset != nullptr, kErrorLibraryNotFound, "a definition not found");
    CVAsset* child = asset->GetGraphChild(index);
    // An index without a child raises an error rather than answering a null id.
    ZV_CHECK(child != nullptr, kErrorLibraryNotFound, "a definition's child not found");
    return child->GetId();
}

CVAsset* CLibrary::FindSourceAssetByName(int32_t typeMask, const CString& name) const
{
    const uint32_t mask = static_cast<uint32_t>(typeMask);
    for (const auto& [id, asset] : m_Sources) {
        const uint32_t type = static_cast<uint32_t>(asset->GetTypeCode());
        // Every bit of the mask must be present in the type: mask 6 accepts type 7 (7 & 6 = 6) but
        // not type 5 (5 & 6 = 4). A mask of 0 accepts every type and leaves the name to decide.
        // The first match in map order wins.
        if ((type & mask) == mask && asset->GetName() == name)
            return asset;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Instances

CVAsset* CLibrary::InstantiateSourceAsset(CVAsset* source, IVAssetMediator* mediator, bool isRoot)
{
    ZV_CHECK(source != nullptr, kErrorLibraryNullArgument, "no definition to instantiate");
    ZV_CHECK(mediator != nullptr, kErrorLibraryNullArgument, "an instance for no mediator");
    // The copy of one definition alone, registered with the mediator.
    auto instantiate = [&](CVAsset* definition, bool root) {
        // The guard owns the copy until it is registered, so a failure in between frees it here
        // and it never reaches the list of finished copies.
        std::unique_ptr<CVAsset> copy(definition->CreateCopy(false, false));
        // A fresh instance's state at its current slide is marked as such.
        CVAssetNode* node = copy->GetTreeNode();
        if (CVAssetSlideState* state = node->GetSlide(node->GetCurrentSlideIndex()))
            state->SetDuration(kFreshInstanceDuration);
        CAsset* component = definition->GetRealAsset();
        ZVSharedPtr<CAsset> componentCopy(component ? component->Clone(false) : nullptr);
        copy->SetRealAssetHandle(componentCopy, !root);
        copy->SetMediator(mediator);
        mediator->Register(copy.get());
        return copy.release();
    };
    // Collects the finished copies, root first, so that a failure further down can undo them all.
    std::vector<CVAsset*> made;
    try {
        made.push_back(instantiate(source, isRoot));
        CopyGraphChildren(
            source, made.front(), made, [&](CVAsset* child) { return instantiate(child, false); },
            [](CVAsset* parent, CVAsset* copy) { parent->GetTreeNode()->AddChild(copy); });
    } catch (...) {
        // Undone newest first. Each copy is unregistered before it is deleted, so the mediator is
        // not left with a pointer to a freed asset.
        for (auto copy = made.rbegin(); copy != made.rend(); ++copy) {
            (*copy)->GetMediator()->Unregister(*copy);
            delete *copy;
        }
        throw;
    }
    return made.front();
}

CAsset* CLibrary::CreateComponentFromSourceAsset(const CGUID& id)
{
    CVAsset* source = FindById(id);
    ZV_CHECK(source != nullptr, kErrorLibraryNotFound, "a definition not found");
    CAsset* definition = source->GetRealAsset();
    CAsset* made = nullptr;
    CComponentFactory::Instance().CreateComponent(m_Host, source->GetTypeCode(), &made);
    ZV_CHECK(made != nullptr, kErrorLibraryNotFound, "no component made for a definition");
    // Guards the new component in case Assign throws; on success the caller owns it.
    std::unique_ptr<CAsset> component(made);
    // A definition without a component of its own yields the new component just as the factory
    // made it.
    if (definition)
        component->Assign(definition);
    return component.release();
}

// Answers the flag as it was before the call: 0 the first time for an unresolved definition, 1
// from then on.
int32_t CLibrary::TestAndSetResolved(CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorLibraryNullArgument, "no definition to resolve");
    if (asset->IsLibrarySource())
        return 1;
    asset->SetLibrarySource(true);
    return 0;
}

CGUID CLibrary::GetSourceBufferId(const CGUID& id)
{
    CVAsset* asset = FindById(id);
    ZV_CHECK(asset != nullptr, kErrorLibraryNotFound, "a definition not found");
    return asset->GetLibrarySourceId();
}

void CLibrary::LoadChildComponents(CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorLibraryNullArgument, "no definition to load the children of");
    // Visits direct children only; this loop does not descend to grandchildren.
    for (int32_t i = 0; i < asset->GetChildCount(); ++i)
        if (CVAsset* child = asset->GetGraphChild(i))
            LoadRealAsset(child);
}

bool CLibrary::CreateComponentOfType(int32_t typeCode, CAsset** out)
{
    ZV_CHECK(out != nullptr, kErrorLibraryNullArgument, "a component made for nowhere");
    *out = nullptr;
    CComponentFactory::Instance().CreateComponent(m_Host, typeCode, out);
    // A type the factory makes nothing for is answered with false, where
    // CreateComponentFromSourceAsset throws.
    return *out != nullptr;
}

// ---------------------------------------------------------------------------
// Letting go

void CLibrary::PurgeUnusedSourceAssets()
{
    // A snapshot: disposing announces, and listeners may look the library up.
    const std::vector<std::pair<CGUID, CVAsset*>> sources(m_Sources.begin(), m_Sources.end());
    for (const auto& [id, asset] : sources) {
        // Disposing an earlier entry may have removed or replaced this one. The map is asked
        // first, so a pointer from the snapshot that is no longer stored under its id is never
        // dereferenced.
        if (m_Sources.Find(id) != asset || asset->GetDynamicInstanceCount() > 0)
            continue;
        // Copied out now, because the asset may not be used after Dispose.
        const CGUID bufferId = asset->GetLibrarySourceId();
        // Out of the map before it is disposed, so a listener looking up the id does not find an
        // asset on its way out.
        m_Sources.Erase(id);
        asset->Dispose(true);
        ReleaseCachedBuffer(bufferId);
    }
}

void CLibrary::NotifyAssetsAdded()
{
    for (const auto& [id, asset] : m_Sources)
        if (asset->HasRealAsset())
            asset->AnnounceAdded();
}

void CLibrary::NotifyAssetsRemoved()
{
    for (const auto& [id, asset] : m_Sources)
        if (asset->HasRealAsset())
            asset->AnnounceRemoved();
}

void CLibrary::ClearSourceAssets()
{
    SourceMap sources;
    // The library's map is empty before the first delete, so a lookup made during destruction
    // finds nothing rather than a freed asset. Unlike the purge, this ignores instance counts.
    sources.Swap(m_Sources);
    for (const auto& [id, asset] : sources.SortedEntries())
        delete asset;
}
