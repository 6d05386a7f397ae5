// What the asset activator reaches above this folder, declared here for the
// playback core to implement: the presentation's library of source assets
// and shared buffers, and the instance records (with their maker) that the
// presentation later turns into its virtual-asset tree.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/values/GUID.h"
#include "foundation/values/ZVSharedPtr.h"
#include "properties/containers/Memento.h"

class CAsset;
class CCFNode;
class CPropertyContainer;

class IActivationLibrary {
public:
    virtual ~IActivationLibrary() = default;
    // A source asset of the memento's type under the id; false when the id is taken.
    virtual bool AddSourceAssetFromMemento(const CGUID& id, const CGUID& bufferId, const CMementoPtr& memento) = 0;
    // Links the child definition below the parent; unknown ids raise.
    virtual void LinkSourceAssets(const CGUID& parentId, const CGUID& childId) = 0;
    // The buffer id of a source asset (null when it has none); unknown ids raise.
    virtual CGUID GetSourceBufferId(const CGUID& id) = 0;
    virtual void SetSourceBufferId(const CGUID& id, const CGUID& bufferId) = 0;
    // False when a component is cached under the buffer id already.
    virtual bool CacheBuffer(const ZVSharedPtr<CAsset>& component, const CGUID& bufferId, bool deduplicate) = 0;
    // The cached component holding the content, or empty.
    virtual ZVSharedPtr<CAsset> FindBufferByContentId(const CGUID& contentId) = 0;
};

// One instance of a source asset, as the file describes it: its component
// type code and its properties (5 its own id, 6 its source's id).
class IInstanceRecord {
public:
    virtual ~IInstanceRecord() = default;
    virtual int32_t GetTypeCode() const = 0;
    virtual CPropertyContainer& GetProperties() = 0;
};

class IInstanceRecordMaker {
public:
    virtual ~IInstanceRecordMaker() = default;
    // A record of the component node's values; never null (failures raise).
    virtual std::unique_ptr<IInstanceRecord> MakeInstanceRecord(const CCFNode& node) = 0;
};
