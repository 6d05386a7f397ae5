// An instance record of a load: the type code of a component node that names
// a source asset, and the node's properties (5 its own id, 6 its source's id)
// converted from the canonical form. The presentation instantiates these
// records into its virtual-asset tree.
#pragma once

#include <cstdint>
#include <memory>

#include "loading/ActivationTargets.h"
#include "properties/containers/Memento.h"

class CStateApplyRequest;
class CVAsset;
class IVAssetMediator;

class CVAssetCache : public IInstanceRecord {
public:
    // Reads the node's type code (CCanonicalException when it is missing or
    // no number) and all its properties.
    explicit CVAssetCache(const CCFNode& node);
    ~CVAssetCache() override = default;
    CVAssetCache(const CVAssetCache&) = delete;
    CVAssetCache& operator=(const CVAssetCache&) = delete;

    int32_t GetTypeCode() const override { return m_TypeCode; }
    CPropertyContainer& GetProperties() override { return *m_Memento; }
    const CMementoPtr& GetMemento() const { return m_Memento; }
    // Restores the asset's clock and slide states and attaches it to its
    // parent, once every asset of the list exists. Nothing yet: the records
    // carry no tree links so far.
    virtual void Instantiate(CVAsset& /*asset*/, IVAssetMediator* /*mediator*/, const CStateApplyRequest& /*request*/)
    {
    }

private:
    int32_t m_TypeCode;
    CMementoPtr m_Memento;
};

class CVAssetCacheMaker : public IInstanceRecordMaker {
public:
    std::unique_ptr<IInstanceRecord> MakeInstanceRecord(const CCFNode& node) override
    {
        return std::make_unique<CVAssetCache>(node);
    }
};
