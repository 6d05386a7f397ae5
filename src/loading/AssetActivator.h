// Turns the canonical-form tree of a load into live objects of one
// presentation: a source asset in the library for every component of the
// asset list, a cached buffer-holding component for every buffer node, the
// presentation's embedded fonts, and the instance records the presentation
// later instantiates. It also reads the saved root's identity from the root.
//
// One activator serves one load. Activation stops at the first error (the
// generic failure with a reason for a wrong structure, CCanonicalException for
// a missing or mistyped required property); what it added before stays.
// A source id or buffer id met twice is no error: Text and AnimationTrack
// components take fresh ids, every other kind keeps the entry made first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/values/GUID.h"
#include "foundation/values/ZVSharedPtr.h"
#include "loading/ActivationTargets.h"
#include "loading/conversions/BufferConverters.h"
#include "properties/containers/Memento.h"

class CAsset;
class CCFNode;
class CComponentPreparation;
class CString;
class IActivationHost;
class IPresentationSettingsTarget;

// What activating a source component reads from its node, all of it read
// beforehand: a prepared source is activated without opening its node again.
struct CPreparedSource {
    CGUID id;
    CGUID bufferId;  // null when the node has none
    bool hasParent = false;
    CGUID parentId;
    CMementoPtr memento;
};

class CAssetActivator {
public:
    using InstanceList = std::vector<std::unique_ptr<IInstanceRecord>>;
    using BufferConverterLookup = BufferConverter (*)(int32_t nodeType);

    // None is owned. The host is handed to every buffer converter and gives
    // the font cache; reuseByContent lets a buffer share the data of a cached
    // one of equal content.
    CAssetActivator(IActivationHost* host, IActivationLibrary* library, IInstanceRecordMaker* recordMaker,
                    bool reuseByContent, BufferConverterLookup converters = &FindBufferConverter);
    CAssetActivator(const CAssetActivator&) = delete;
    CAssetActivator& operator=(const CAssetActivator&) = delete;
    virtual ~CAssetActivator();

    void Activate(CCFNode& root);

    CGUID GetPresentationGuid() const { return m_PresentationId; }
    CGUID GetSourceGuid() const { return m_TimeParentId; }
    int32_t GetRootTypeCode() const { return m_RootTypeCode; }
    // Raises kErrorEmptyPointer once the list was taken.
    InstanceList& GetInstanceList();
    std::unique_ptr<InstanceList> TakeInstanceList() { return std::move(m_Instances); }
    const std::map<CGUID, CGUID>& GetIdRemap() const { return m_IdRemap; }
    // Applies the settings node when one was seen.
    void ApplySettings(IPresentationSettingsTarget& target);
    // Not owned; null for none. Its results for the list's components are
    // taken in place of converting them here.
    void SetPreparation(CComponentPreparation* preparation) { m_Preparation = preparation; }

    // A memento of a source component's class (property 149) with the
    // node's values; CCanonicalException for a missing or mistyped class.
    static CMementoPtr MakeSourceMemento(const CCFNode& node);
    // Everything activating the source component reads from its node; raises
    // what activating it would, before anything is added.
    static CPreparedSource PrepareSource(const CCFNode& node);

private:
    using LinkList = std::vector<std::pair<CGUID, CGUID>>;

    void ActivatePresentationNode(CCFNode& node);
    void ActivateComponentNode(CCFNode& node, LinkList& links);
    // The list entry's prepared result, when there is one; false otherwise.
    bool ActivatePrepared(const CCFNode& node, LinkList& links);
    void ActivateSource(const CPreparedSource& source, LinkList& links);
    // A source's reads up to its parent, in the activation's order.
    static CPreparedSource SourceBeforeItsParent(const CCFNode& node);
    void RegisterSourceAsset(const CGUID& id, const CGUID& bufferId, const CMementoPtr& memento);
    void ActivateBufferNode(CCFNode& root, CCFNode& node);
    void ReidentifyBuffer(const ZVSharedPtr<CAsset>& component, const CGUID& oldId, CCFNode& root, CCFNode& node);
    void FollowNewBufferId(CCFNode& root, const CGUID& oldId, const CGUID& newId);
    void ActivateFontNode(CCFNode& node);
    // The node changes here: what was prepared from it is stale.
    void Forget(const CCFNode& node);

    CGUID m_PresentationId;
    CGUID m_TimeParentId;
    int32_t m_RootTypeCode = 0;
    CCFNode* m_SettingsNode = nullptr;
    IActivationHost* m_Host;
    IActivationLibrary* m_Library;
    IInstanceRecordMaker* m_RecordMaker;
    std::map<CGUID, CGUID> m_IdRemap;
    bool m_ReuseByContent;
    BufferConverterLookup m_Converters;
    std::unique_ptr<InstanceList> m_Instances;
    CComponentPreparation* m_Preparation = nullptr;
};
