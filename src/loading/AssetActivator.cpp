/*
 * Walks the canonical tree of one load in child order and hands each child of the root on by its
 * node type. List entries become source assets or instance records, buffer nodes become cached
 * components, and fonts go to the host's cache. When an id is already taken, Text and
 * AnimationTrack go in under a new one: m_IdRemap notes a source's new id, and a buffer's new id
 * is followed through the tree and the library. Component lists and buffer nodes therefore affect
 * each other, whichever comes first.
 */
#include "loading/AssetActivator.h"

#include <string>

#include "components/animation/AnimationTrack.h"
#include "components/asset/Asset.h"
#include "components/text/Text.h"
#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/ComponentPreparation.h"
#include "loading/PresentationSettings.h"
#include "media/buffers/SharedBuffer.h"
#include "media/fonts/FontCache.h"
#include "properties/attributes/Attribute.h"
#include "properties/cf/PropertyContainerCFNode.h"
#include "properties/commands/ActivationHost.h"
#include "properties/ids/PropertyTable.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFValue.h"
#include "zmfile/cf/CanonicalException.h"
#include "zmfile/payloads/CFFontBufferNode.h"
#include "zmfile/reader/CF223Converter.h"

namespace {

// Canonical properties of the root and of buffer nodes.
constexpr int32_t kCFPropTimeParentId = 146;
constexpr int32_t kCFPropPresentationId = 148;
constexpr int32_t kCFPropContentId = 190;

// The node's property converted to the kind; CCanonicalException when it is
// absent or does not convert.
CCFValueHolder ConvertedProperty(const CCFNode& node, int32_t id, int32_t kind)
{
    CCFValueHolder value = node.GetPropertyRef(id);
    // An empty holder goes to ConvertTo as well, so an absent property fails the same way as one
    // that does not convert.
    if (value.IsEmpty() || value.Get().GetType() != kind)
        value.ConvertTo(kind);
    return value;
}

// The node's property read as the kind: in place when it already is one
// (most are), otherwise from a converted copy.
template <class T>
T PropertyAs(const CCFNode& node, int32_t id, int32_t kind, void (CCFValueHolder::*read)(T&) const)
{
    const CCFValueHolder& held = node.GetPropertyRef(id);
    T out{};
    if (!held.IsEmpty() && held.Get().GetType() == kind)
        (held.*read)(out);
    else
        (ConvertedProperty(node, id, kind).*read)(out);
    return out;
}

// Raises for an absent property, so callers with an optional one ask HasProperty first.
CGUID GuidProperty(const CCFNode& node, int32_t id)
{
    return PropertyAs<CGUID>(node, id, CCFValue::GUID, &CCFValueHolder::GetGuid);
}

int32_t LongProperty(const CCFNode& node, int32_t id)
{
    return PropertyAs<int32_t>(node, id, CCFValue::LONG, &CCFValueHolder::GetLong);
}

// Property 190 must be text when present; text that is no id counts as none.
CGUID ContentIdOf(const CCFNode& node)
{
    if (!node.HasProperty(kCFPropContentId))
        return CGUID();
    const CCFValueHolder& value = node.GetPropertyRef(kCFPropContentId);
    // Stricter than PropertyAs: no conversion is tried, so even a value of type GUID raises here.
    if (value.IsEmpty() || value.Get().GetType() != CCFValue::STRING)
        Zevro::ThrowCanonicalException();
    CCFWideString text;
    value.GetString(text);
    const std::u16string units = text.ToText();
    return CGUID::FromString(CString(units.c_str(), static_cast<int32_t>(units.size())));
}

// Gives the null id, without raising, when the property is absent or of another type.
CGUID GuidAttribute(const CPropertyContainer& container, int32_t id)
{
    const CAttribute* value = nullptr;
    if (container.GetProperty(id, value) && value && value->GetType() == EGUID)
        return value->GetGuid();
    return CGUID();
}

// The same two kinds get a private buffer in ReidentifyBuffer; a kind added here needs a branch
// there too, or its second buffer is dropped.
bool TakesFreshId(int32_t typeCode)
{
    return typeCode == kTypeText || typeCode == kTypeAnimationTrack;
}

}  // namespace

// The list exists from the start, so a null m_Instances can only mean that TakeInstanceList has
// run.
CAssetActivator::CAssetActivator(IActivationHost* host, IActivationLibrary* library, IInstanceRecordMaker* recordMaker,
                                 bool reuseByContent, BufferConverterLookup converters)
    : m_Host(host),
      m_Library(library),
      m_RecordMaker(recordMaker),
      m_ReuseByContent(reuseByContent),
      m_Converters(converters),
      m_Instances(std::make_unique<InstanceList>())
{
}

CAssetActivator::~CAssetActivator() = default;

CAssetActivator::InstanceList& CAssetActivator::GetInstanceList()
{
    ZV_CHECK(m_Instances != nullptr, kErrorEmptyPointer, "the instance list was taken");
    return *m_Instances;
}

void CAssetActivator::Activate(CCFNode& root)
{
    ZV_CHECK(root.GetType() == kCFNodePresentation, kErrorGeneric, "the root is not a presentation");
    ZV_CHECK(m_Instances != nullptr, kErrorGeneric, "the instance list was taken");
    ZV_CHECK(m_Library != nullptr && m_RecordMaker != nullptr, kErrorGeneric, "no library to activate into");
    // Cleared only after the checks have passed, so a refused call leaves the earlier results in
    // place.
    m_Instances->clear();
    m_IdRemap.clear();

    // Each identity field is written only when the root has its property; otherwise it keeps the
    // value it had.
    if (root.HasProperty(kCFPropPresentationId))
        m_PresentationId = GuidProperty(root, kCFPropPresentationId);
    if (root.HasProperty(kCFPropTimeParentId))
        m_TimeParentId = GuidProperty(root, kCFPropTimeParentId);
    if (root.HasProperty(kCFPropClassCode))
        m_RootTypeCode = LongProperty(root, kCFPropClassCode);

    for (int32_t i = 0; i < root.GetChildCount(); ++i) {
        CCFNode& child = *root.GetChild(i);
        const int32_t type = child.GetType();
        // Only noted here, for ApplySettings to use later; with several such nodes the last one
        // wins.
        if (type == kCFNodePresentationSettings)
            m_SettingsNode = &child;
        else if (type == kCFNodeComponentList)
            ActivatePresentationNode(child);
        else if (type == kCFNodeSharedBuffer || IsBufferNodeType(type))
            ActivateBufferNode(root, child);
        else if (type == kCFNodeList)
            ActivateFontNode(child);
        else
            ZV_THROW(kErrorGeneric, "a root child of an unknown type");
    }
}

void CAssetActivator::ActivatePresentationNode(CCFNode& node)
{
    ZV_CHECK(node.GetType() == kCFNodeComponentList, kErrorGeneric, "not an asset list");
    LinkList links;
    links.reserve(static_cast<size_t>(node.GetChildCount()));
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        CCFNode& child = *node.GetChild(i);
        if (m_Preparation && ActivatePrepared(child, links))
            continue;
        // A source id marks the entry as an instance. It yields a record for later and adds
        // nothing to the library.
        if (child.HasProperty(kCFPropSourceId)) {
            std::unique_ptr<IInstanceRecord> record = m_RecordMaker->MakeInstanceRecord(child);
            ZV_CHECK(record != nullptr, kErrorEmptyPointer, "an instance made no record");
            m_Instances->push_back(std::move(record));
        } else {
            ActivateComponentNode(child, links);
        }
    }
    // Linked only after the whole list is in: LinkSourceAssets raises for unknown ids, and a child
    // may stand before its parent in the list.
    for (const auto& [parentId, childId] : links)
        m_Library->LinkSourceAssets(parentId, childId);
}

bool CAssetActivator::ActivatePrepared(const CCFNode& node, LinkList& links)
{
    // The node itself is not read: it has gone cold since it was prepared.
    CComponentPreparation::CResult prepared;
    if (!m_Preparation->Take(node, prepared))
        return false;
    // A record means the entry was an instance; without one the result holds a source.
    if (prepared.record)
        m_Instances->push_back(std::move(prepared.record));
    else
        ActivateSource(prepared.source, links);
    return true;
}

void CAssetActivator::ActivateComponentNode(CCFNode& node, LinkList& links)
{
    // The parent is read after the source is added: a mistyped one leaves
    // the source added, as it always did.
    const CPreparedSource source = SourceBeforeItsParent(node);
    RegisterSourceAsset(source.id, source.bufferId, source.memento);
    // The child's id is read from the memento after registration, not from source.id.
    // ActivateSource does the same, so prepared and unprepared entries link alike.
    if (node.HasProperty(kCFPropParentId))
        links.emplace_back(GuidProperty(node, kCFPropParentId), GuidAttribute(*source.memento, kPropertyId));
}

void CAssetActivator::ActivateSource(const CPreparedSource& source, LinkList& links)
{
    RegisterSourceAsset(source.id, source.bufferId, source.memento);
    if (source.hasParent)
        links.emplace_back(source.parentId, GuidAttribute(*source.memento, kPropertyId));
}

// Static and reading only the node, so it needs no activator. Unlike in ActivateComponentNode, a
// mistyped parent id raises here while the source is still unregistered.
CPreparedSource CAssetActivator::PrepareSource(const CCFNode& node)
{
    CPreparedSource source = SourceBeforeItsParent(node);
    source.hasParent = node.HasProperty(kCFPropParentId);
    if (source.hasParent)
        source.parentId = GuidProperty(node, kCFPropParentId);
    return source;
}

CPreparedSource CAssetActivator::SourceBeforeItsParent(const CCFNode& node)
{
    ZV_CHECK(node.GetType() == kCFNodeComponent, kErrorGeneric, "an asset list entry that is no component");
    CPreparedSource source;
    // The order of these reads decides which error is reported when several properties are wrong:
    // the id first, then the class and values, then the buffer id.
    source.id = GuidProperty(node, kCFPropId);
    source.memento = MakeSourceMemento(node);
    if (node.HasProperty(kCFPropBufferId))
        source.bufferId = GuidProperty(node, kCFPropBufferId);
    return source;
}

CMementoPtr CAssetActivator::MakeSourceMemento(const CCFNode& node)
{
    CMementoPtr memento = CMemento::Create(LongProperty(node, kCFPropClassCode));
    ZV_CHECK(static_cast<bool>(memento), kErrorEmptyPointer, "no memento for the type");
    CFNodeToPropertyContainer(node, *memento);
    return memento;
}

// Example: a Text source arrives under id A, which is taken. It goes in under a fresh id B and
// m_IdRemap[A] becomes B. A third one under A gets C and the entry becomes C, so the map holds
// only the latest fresh id. A source of another kind is dropped here without an error.
void CAssetActivator::RegisterSourceAsset(const CGUID& id, const CGUID& bufferId, const CMementoPtr& memento)
{
    if (m_Library->AddSourceAssetFromMemento(id, bufferId, memento))
        return;
    if (!TakesFreshId(memento->GetTypeCode()))
        return;  // the source asset made first under the id stays
    CGUID fresh;
    fresh.Create();
    if (m_Library->AddSourceAssetFromMemento(fresh, bufferId, memento))
        m_IdRemap[id] = fresh;
}

void CAssetActivator::ActivateBufferNode(CCFNode& root, CCFNode& node)
{
    const int32_t type = node.GetType();
    ZV_CHECK(IsBufferNodeType(type), kErrorGeneric, "not a buffer node");
    const CGUID bufferId = GuidProperty(node, kCFPropId);
    CBufferConversion conversion{node, m_Host, ContentIdOf(node), {}};
    // The converter gets a cached component only when reuse is on and the node itself names its
    // content; a content id computed further down comes too late for this lookup.
    if (m_ReuseByContent && !conversion.contentId.IsNull())
        conversion.cached = m_Library->FindBufferByContentId(conversion.contentId);

    // A node type without a converter leaves the component empty and so ends in the check below.
    BufferConverter convert = m_Converters ? m_Converters(type) : nullptr;
    ZVSharedPtr<CAsset> component = convert ? convert(conversion) : ZVSharedPtr<CAsset>();
    ZV_CHECK(static_cast<bool>(component), kErrorGeneric, "the buffer converter made nothing");

    // A content id from the node is kept as it stands; only without one is it computed from the
    // buffer. This comes before CacheBuffer, so the component already carries it when the library
    // is asked to deduplicate.
    if (CSharedBuffer* buffer = component->GetSharedBuffer()) {
        if (!conversion.contentId.IsNull())
            buffer->SetContentID(conversion.contentId);
        else
            buffer->ComputeContentID();
    }
    // False means that bufferId is taken. The unique id is set only on success, because otherwise
    // the component needs an id of its own.
    if (m_Library->CacheBuffer(component, bufferId, m_ReuseByContent)) {
        CSharedBuffer* buffer = component->GetSharedBuffer();
        ZV_CHECK(buffer != nullptr, kErrorGeneric, "a buffer component without a buffer");
        buffer->SetUniqueID(bufferId);
        return;
    }
    ReidentifyBuffer(component, bufferId, root, node);
}

void CAssetActivator::ReidentifyBuffer(const ZVSharedPtr<CAsset>& component, const CGUID& oldId, CCFNode& root,
                                       CCFNode& node)
{
    if (!component->HasSharedBuffer())
        return;
    // Only these two kinds can detach from a shared buffer. For any other the new component is let
    // go, and the one cached first serves all users of the id.
    if (auto* text = dynamic_cast<CText*>(component.Get()))
        text->MakeBufferUnique();
    else if (auto* track = dynamic_cast<CAnimationTrack*>(component.Get()))
        track->MakeUnique();
    else
        return;  // the source assets keep the component cached under that id
    CSharedBuffer* copy = component->GetSharedBuffer();
    ZV_CHECK(copy != nullptr, kErrorGeneric, "a private copy without a buffer");
    const CGUID newId = *copy->GetUniqueID();
    node.SetProperty(kCFPropBufferId, CCFValueHolder(newId));
    FollowNewBufferId(root, oldId, newId);
    copy->SetUniqueID(newId);
    // Deduplication is off whatever m_ReuseByContent says, as the buffer was just made private.
    m_Library->CacheBuffer(component, newId, false);
}

// Example: Text source A came twice, so the second is B and m_IdRemap[A] is B, with buffer X. When
// X is met again and becomes Y, the first instance node naming A is pointed to B, as are the
// records whose source is A, and B's buffer becomes Y.
void CAssetActivator::FollowNewBufferId(CCFNode& root, const CGUID& oldId, const CGUID& newId)
{
    for (int32_t i = 0; i < root.GetChildCount(); ++i) {
        CCFNode& list = *root.GetChild(i);
        if (list.GetType() != kCFNodeComponentList)
            continue;
        for (int32_t j = 0; j < list.GetChildCount(); ++j) {
            CCFNode& child = *list.GetChild(j);
            if (child.HasProperty(kCFPropSourceId)) {
                const CGUID sourceId = GuidProperty(child, kCFPropSourceId);
                auto remapped = m_IdRemap.find(sourceId);
                // The map is asked first because GetSourceBufferId raises for unknown ids; a
                // remapped id is known to be in the library.
                if (remapped == m_IdRemap.end() || m_Library->GetSourceBufferId(remapped->second) != oldId)
                    continue;
                Forget(child);
                child.SetProperty(kCFPropSourceId, CCFValueHolder(remapped->second));
                const CAttribute newSource(remapped->second);
                // These records were made from their nodes earlier, so changing the node alone
                // would not reach them.
                for (auto& record : *m_Instances) {
                    if (GuidAttribute(record->GetProperties(), kPropertyPropSource) == sourceId)
                        record->GetProperties().SetPropertyAndNotify(kPropertyPropSource, newSource);
                }
                m_Library->SetSourceBufferId(remapped->second, newId);
            } else if (child.HasProperty(kCFPropId) && child.HasProperty(kCFPropBufferId)) {
                // This matters for a component list that follows the buffer: its sources are then
                // read with the new buffer id. Forgetting the prepared result makes
                // ActivatePrepared fall back to the changed node.
                if (GuidProperty(child, kCFPropBufferId) == oldId) {
                    Forget(child);
                    child.SetProperty(kCFPropBufferId, CCFValueHolder(newId));
                }
            }
        }
    }
}

void CAssetActivator::Forget(const CCFNode& node)
{
    if (m_Preparation)
        m_Preparation->Forget(node);
}

void CAssetActivator::ActivateFontNode(CCFNode& node)
{
    ZV_CHECK(node.GetType() == kCFNodeList, kErrorGeneric, "not a font list");
    // Without a host or a font cache the entries are still converted, so a malformed font raises
    // either way; the data is then discarded.
    CFontCache* fonts = m_Host ? m_Host->GetFontCache() : nullptr;
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        const auto* font = dynamic_cast<const CCFFontBufferNode*>(node.GetChild(i));
        ZV_CHECK(font != nullptr, kErrorGeneric, "a font list entry that is no font");
        std::unique_ptr<CFontFileData> data = CF223Converter::NodeToObject(*font);
        ZV_CHECK(data != nullptr, kErrorGeneric, "a font entry without data");
        if (fonts)
            fonts->AddFontData(std::move(data));
    }
}

// The noted node belongs to the tree given to Activate, so that tree must still be alive here.
// Without a settings node the target is left untouched.
void CAssetActivator::ApplySettings(IPresentationSettingsTarget& target)
{
    if (m_SettingsNode)
        ApplyPresentationSettings(*m_SettingsNode, target);
}
