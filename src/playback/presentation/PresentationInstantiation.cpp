// The presentation's virtual-asset tree made from a load's instance records:
// after a load and again on every restart.
#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "foundation/threads/StartupMarks.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/actions/AssetActionFactory.h"
#include "playback/library/Library.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetCache.h"
#include "playback/vasset/VAssetMediator.h"
#include "properties/containers/Memento.h"
#include "properties/containers/StateRestore.h"
#include "properties/ids/PropertyTable.h"

namespace {

// What the first pass needs of a record before it makes the record's asset.
struct CRecordKeys {
    CPropertyContainer* properties;
    CGUID instanceId;
    CGUID sourceId;
    int32_t typeCode;
    // The library source's values, when the source is there and has them.
    CVAsset* source;
    const CMemento* sourceValues;
};

CRecordKeys KeysOf(IInstanceRecord& record, CLibrary& library)
{
    CPropertyContainer& properties = record.GetProperties();
    const CGUID instanceId = properties.GetGuid(kPropertyId);
    const CGUID sourceId = properties.GetGuid(kPropertyPropSource);
    CVAsset* source = library.FindById(sourceId);
    return {&properties, instanceId, sourceId, record.GetTypeCode(), source, source ? source->GetValues() : nullptr};
}

// An asset of the first pass, for the second: its record (when the record is
// one that rebuilds a place and slide states) and its first state's values.
struct CMadeInstance {
    CVAsset* asset;
    CVAssetCache* record;
    CMementoPtr firstState;
};

// The keys of each record in turn, up to the first whose ids cannot be read.
std::vector<CRecordKeys> ReadRecordKeys(const CPresentation::InstanceList& list, CLibrary& library)
{
    std::vector<CRecordKeys> keys;
    keys.reserve(list.size());
    try {
        for (const auto& record : list)
            keys.push_back(KeysOf(*record, library));
    } catch (...) {
        // The caller reads that record itself and raises what it raises.
    }
    return keys;
}

}  // namespace

void CPresentation::InstantiateFromInstanceList(InstanceList* list, const CStateApplyRequest& request)
{
    if (!list)
        list = m_VAssetCache.get();
    if (!list)
        return;
    ZV_CHECK(m_Mediator != nullptr, kErrorGeneric, "instantiation without a mediator");

    // First every asset exists and is registered, so the links of the second
    // pass find their parents whatever the list order. The second pass takes
    // each record's asset from here, in list order, rather than looking its id
    // up again: the ids are unique by now.
    //
    // Each record's ids, type and source are read beforehand, in a short loop
    // of their own: the records have gone cold since the load made them, and a
    // short loop lets the processor wait for many of them at once, where the
    // long one would wait for each in turn. A record whose ids cannot be read
    // ends that loop; the long one then meets the same failure at the same
    // record, after the records before it, as it would have without it.
    const std::vector<CRecordKeys> keys = ReadRecordKeys(*list, *m_Library);
    std::vector<CMadeInstance> made;
    made.reserve(list->size());
    size_t read = 0;  // the record's place in `keys`: its place in the list before any was taken out
    for (auto it = list->begin(); it != list->end(); ++read) {
        IInstanceRecord& record = **it;
        const CRecordKeys key = read < keys.size() ? keys[read] : KeysOf(record, *m_Library);
        const CGUID& instanceId = key.instanceId;
        const CGUID& sourceId = key.sourceId;
        const int32_t typeCode = key.typeCode;
        if (sourceId.IsNull() && typeCode != kTypeScene) {
            it = list->erase(it);
            continue;
        }
        ZV_CHECK(m_Mediator->FindById(instanceId) == nullptr, kErrorGeneric, "two instances with one id");
        CMementoPtr memento = CMemento::Create(typeCode);
        ZV_CHECK(memento, kErrorGeneric, "an instance of an unknown type");
        std::unique_ptr<CVAsset> asset(GetAssetActionFactory().Create(typeCode, memento, m_PresentationData.get()));
        ZV_CHECK(asset != nullptr, kErrorGeneric, "no asset made for an instance");
        asset->SetId(instanceId);
        asset->SetNodeId(sourceId);

        // The source's values are copied straight into the instance's own
        // memento: an intermediate clone would be copied once more and dropped.
        CMementoPtr blank;
        const CMemento* base = nullptr;
        if (key.sourceValues) {
            base = key.sourceValues;
            key.source->IncrementDynamicInstances();
        } else {
            blank = CMemento::Create(typeCode);  // the kind the asset was made as
            base = blank.Get();
        }
        ZV_CHECK(base != nullptr, kErrorEmptyPointer, "no base memento for an instance");
        asset->StartFrom(*base, *key.properties);
        if (instanceId == GetRootAssetId()) {
            asset->SetRealAssetHandle(m_RootSceneHandle, true);
            asset->ApplyMemento();
        }
        asset->SetMediator(m_Mediator);
        m_Mediator->Register(asset.get());
        asset->SetOwnedByPresentation(true);
        // The asset's first slide state copies its current values, which
        // nothing changes between here and the second pass: an instance's
        // values are its own, and the second pass changes only the asset it
        // rebuilds (the others it meets, its parent and its clock, gain links,
        // not values). The copy is made here, where the values were just
        // written and are still in the cache, instead of there, where a list
        // of thousands has pushed them out. The root has a live component
        // since the code above (it may write back), so its state is copied
        // there as before. Every saved state is rebuilt unless the request
        // names one (the record is not read again to find out more: it is cold).
        auto* cache = dynamic_cast<CVAssetCache*>(&record);
        const bool copyFirstState = cache && instanceId != GetRootAssetId() && request.GetStateIndex() == -1;
        const CMementoPtr values = copyFirstState ? asset->GetInstanceMemento() : CMementoPtr();
        made.push_back({asset.get(), cache, values ? values->CloneMemento() : CMementoPtr()});
        m_InstancedAssets.push_back(std::move(asset));
        ++it;
    }

    for (CMadeInstance& instance : made) {
        if (instance.record)
            (void)instance.record->Instantiate(*instance.asset, m_Mediator, request, std::move(instance.firstState));
        request.Apply(*instance.asset);
    }
    SetInitialization(true);
}

void CPresentation::InstantiateWithVersion(int32_t version, InstanceList* list)
{
    const CStateApplyRequest request(nullptr, version);
    InstantiateFromInstanceList(list, request);
    MarkStartup("loaded");
}

void CPresentation::ReleaseInstancedAssets()
{
    while (!m_InstancedAssets.empty()) {
        std::unique_ptr<CVAsset> asset = std::move(m_InstancedAssets.back());
        m_InstancedAssets.pop_back();
        asset->SetOwnedByPresentation(false);
        if (IVAssetMediator* mediator = asset->GetMediator())
            mediator->Unregister(asset.get());
        asset.reset();
    }
}

void CPresentation::ForgetInstancedAsset(CVAsset* asset)
{
    const auto owned = std::find_if(m_InstancedAssets.begin(), m_InstancedAssets.end(),
                                    [asset](const std::unique_ptr<CVAsset>& entry) { return entry.get() == asset; });
    if (owned == m_InstancedAssets.end())
        return;
    owned->release();  // it is being destroyed by whoever disposed of it
    m_InstancedAssets.erase(owned);
}
