// Doubles of what the asset activator reaches above its folder: a library that
// notes what it is given and refuses taken ids as the real one does, and
// instance records holding a memento of the node's values.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "components/asset/Asset.h"
#include "foundation/errors/ZVException.h"
#include "loading/ActivationTargets.h"
#include "properties/cf/PropertyContainerCFNode.h"
#include "properties/containers/Memento.h"
#include "zmfile/cf/CFNode.h"

class CNotingLibrary : public IActivationLibrary {
public:
    struct CSource {
        CGUID bufferId;
        CMementoPtr memento;
    };

    bool AddSourceAssetFromMemento(const CGUID& id, const CGUID& bufferId, const CMementoPtr& memento) override
    {
        // A refused id leaves the first entry and the added list untouched, so added holds each
        // accepted id once, in the order of arrival.
        if (sources.count(id))
            return false;
        sources[id] = {bufferId, memento};
        added.push_back(id);
        return true;
    }
    void LinkSourceAssets(const CGUID& parentId, const CGUID& childId) override
    {
        // Both ends must have been added before they are linked, so an activation that links too
        // early raises here.
        ZV_CHECK(sources.count(parentId) && sources.count(childId), kErrorGeneric, "unknown definition");
        links.emplace_back(parentId, childId);
    }
    CGUID GetSourceBufferId(const CGUID& id) override
    {
        // The check comes first because operator[] below would otherwise insert an empty source
        // for an unknown id.
        ZV_CHECK(sources.count(id) != 0, kErrorGeneric, "unknown definition");
        return sources[id].bufferId;
    }
    void SetSourceBufferId(const CGUID& id, const CGUID& bufferId) override
    {
        ZV_CHECK(sources.count(id) != 0, kErrorGeneric, "unknown definition");
        sources[id].bufferId = bufferId;
    }
    bool CacheBuffer(const ZVSharedPtr<CAsset>& component, const CGUID& bufferId, bool deduplicate) override
    {
        // The call is noted before the outcome is known, so refused calls count too. With two
        // buffers under one id, cacheCalls gains two entries while buffers keeps the first
        // component and the second call answers false.
        cacheCalls.push_back({bufferId, deduplicate});
        return buffers.emplace(bufferId, component).second;
    }
    ZVSharedPtr<CAsset> FindBufferByContentId(const CGUID& contentId) override
    {
        contentLookups.push_back(contentId);
        auto found = byContent.find(contentId);
        // An unknown content id answers an empty handle and not an error.
        return found == byContent.end() ? ZVSharedPtr<CAsset>() : found->second;
    }

    std::map<CGUID, CSource> sources;
    std::vector<CGUID> added;
    std::vector<std::pair<CGUID, CGUID>> links;
    std::map<CGUID, ZVSharedPtr<CAsset>> buffers;
    std::vector<std::pair<CGUID, bool>> cacheCalls;
    std::map<CGUID, ZVSharedPtr<CAsset>> byContent;
    std::vector<CGUID> contentLookups;
};

class CMementoRecord : public IInstanceRecord {
public:
    explicit CMementoRecord(const CCFNode& node)
        : m_Type(node.GetPropertyRef(kCFPropClassCode).GetLong()), m_Memento(CMemento::Create(m_Type))
    {
        // The memento is created for the node's class code first and then filled from the same
        // node, so the record keeps its own values.
        CFNodeToPropertyContainer(node, *m_Memento);
    }
    int32_t GetTypeCode() const override { return m_Type; }
    CPropertyContainer& GetProperties() override { return *m_Memento; }

private:
    // Must stay declared before m_Memento: members are initialised in declaration order, and the
    // memento is created from this type.
    int32_t m_Type;
    CMementoPtr m_Memento;
};

class CMementoRecordMaker : public IInstanceRecordMaker {
public:
    std::unique_ptr<IInstanceRecord> MakeInstanceRecord(const CCFNode& node) override
    {
        return std::make_unique<CMementoRecord>(node);
    }
};
