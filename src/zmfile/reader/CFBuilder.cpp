#include "zmfile/reader/CFBuilder.h"

#include <map>
#include <utility>

#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"
#include "zmfile/image/ImageBufferPayload.h"
#include "zmfile/payloads/AnimBufferPayload.h"
#include "zmfile/payloads/CFScriptBufferNode.h"
#include "zmfile/payloads/ModelBufferPayload.h"
#include "zmfile/payloads/ScriptBufferWholePayload.h"
#include "zmfile/payloads/SoundBufferPayload.h"
#include "zmfile/payloads/TextFontBufferPayload.h"
#include "zmfile/reader/MediaFileTags.h"
#include "zmfile/reader/RecordInput.h"
#include "zmfile/reader/TagRegistry.h"

namespace {

int32_t ReadLong(const CCFNode& node, int32_t id)
{
    return node.GetPropertyRef(id).GetLong();
}

// A reader of one payload kind, over the payload alone: whatever it reads
// beyond the payload's length it cannot reach.
template <class Reader>
std::unique_ptr<CCFNode> ReadBounded(CDataInputStream& stream, int32_t length, Reader&& reader)
{
    CRecordInput in(&stream);
    in.SetBudget(static_cast<uint64_t>(length));
    return reader(in, length);
}

std::unique_ptr<CCFNode> ReadBufferPayload(int32_t classCode, CRecordInput& in, int32_t length)
{
    switch (classCode) {
        case kTypeImage:
            return ImageBufferParser(in, length);
        case kTypeAnimationTrack:
            return AnimBufferParser(in);
        case kTypeBehavior:
            return ScriptBufferParser(in, length);
        case kTypeModel:
            return ModelBufferParser(in);
        case kTypeSound:
            return SoundBufferParser(in, length);
        case kTypeText:
            return TextBufferParser(in, length);
        default:
            ZV_THROW(kErrorGeneric);
    }
}

// The buffer's description of a parameter, merged into the component's
// record of the same name: the component keeps its value, converted to the
// buffer's type where the types differ.
void MergeInto(CCFParamRecord& own, const CCFParamRecord& described)
{
    if (own.m_Value.IsEmpty()) {
        own = described;
        return;
    }
    if (own.m_Value.Get().GetType() == described.m_Value.Get().GetType()) {
        own.CopyDescriptor(described);
        return;
    }
    CCFWideString text;
    own.GetValueString(text);
    CCFParamRecord merged = described;
    ZV_CHECK(merged.m_Value.Get().SetString(text), kErrorGeneric);
    own = std::move(merged);
}

// Merges every parameter the buffer describes into one component: into the
// first record of the same name, or as a new record. Names are found through
// an index, so a long list costs its length times the log of it; every new
// record is charged to the load's budget.
void MergeParams(CCFNode& component, const CCFScriptBufferNode& script, int64_t& budget)
{
    struct CNameLess {
        bool operator()(const CCFWideString* a, const CCFWideString* b) const { return a->Less(*b); }
    };
    std::map<const CCFWideString*, CCFParamRecord*, CNameLess> byName;
    for (int32_t i = 0; i < component.GetParamRecordCount(); ++i) {
        CCFParamRecord* record = component.GetParamRecord(i);
        byName.emplace(&record->m_Name, record);
    }
    for (int32_t i = 0; i < script.GetParamCount(); ++i) {
        const CCFParamRecord& described = *script.GetParam(i);
        auto found = byName.find(&described.m_Name);
        if (found != byName.end()) {
            MergeInto(*found->second, described);
            continue;
        }
        ZV_CHECK(--budget >= 0, kErrorGeneric);
        component.AddParamRecord(described);
        CCFParamRecord* added = component.GetParamRecord(component.GetParamRecordCount() - 1);
        byName.emplace(&added->m_Name, added);
    }
}

}  // namespace

CFBuilder::CFBuilder(const CTagRegistry& tags, ILoadProgress* progress, int64_t mergedParamLimit)
    : m_Tags(tags), m_Progress(progress), m_MergedParamLimit(mergedParamLimit)
{
}

CFBuilder::~CFBuilder() = default;

void CFBuilder::Progress(int32_t current, int32_t total)
{
    if (m_Progress)
        m_Progress->OnParseProgress(current, total);
}

void CFBuilder::BeginContainer(uint16_t tag, int32_t /*count*/)
{
    if (tag == kTagParamGroup) {
        m_Groups.emplace_back();
        return;
    }
    int32_t type = 0;
    ZV_CHECK(m_Tags.FindNodeType(tag, type), kErrorGeneric);
    auto node = std::make_unique<CCFNode>(type);
    COpenNode open;
    open.node = node.get();
    if (!m_Root)
        m_Root = std::move(node);
    else
        open.owned = std::move(node);
    m_Open.push_back(std::move(open));
    m_Current = m_Open.back().node;
}

void CFBuilder::EndContainer(uint16_t tag)
{
    if (tag == kTagParamGroup) {
        CParamGroup& group = NewestGroup();
        ZV_CHECK(m_Current, kErrorGeneric);
        CCFParamRecord record;
        record.m_Name = group.name;
        record.m_Value = group.value;
        record.m_Subtype = group.subtype;
        m_Current->AddParamRecord(record);
        m_Groups.pop_back();
        return;
    }
    ZV_CHECK(!m_Open.empty(), kErrorGeneric);
    COpenNode finished = std::move(m_Open.back());
    m_Open.pop_back();
    FinishNode(*finished.node);
    if (m_Open.empty()) {
        m_Current = nullptr;
        return;
    }
    m_Current = m_Open.back().node;
    // Only the root has no owner here, and the root is never attached.
    if (finished.owned)
        m_Current->AddChild(std::move(finished.owned));
}

void CFBuilder::OnValue(uint16_t tag, CCFValueHolder& value)
{
    switch (tag) {
        case kTagParamName:
            value.Get().GetString(NewestGroup().name);
            return;
        case kTagParamValue:
        case kTagParamTypedValue:
            NewestGroup().value = value;
            return;
        case kTagParamSubtype:
            NewestGroup().subtype = value.GetLong();
            return;
        default:
            break;
    }
    int32_t id = 0;
    ZV_CHECK(m_Tags.FindPropertyId(tag, id), kErrorGeneric);
    ZV_CHECK(m_Current, kErrorGeneric);
    m_Current->SetProperty(id, value);
}

void CFBuilder::OnParamRecord(CCFParamRecord& record)
{
    ZV_CHECK(m_Current, kErrorGeneric);
    m_Current->AddParamRecord(record);
}

void CFBuilder::OnBufferPayload(CDataInputStream& stream, int32_t length)
{
    ZV_CHECK(m_Current, kErrorGeneric);
    const int32_t classCode = ReadLong(*m_Current, kCFPropClassCode);
    ReplaceCurrent(ReadBounded(stream, length, [classCode](CRecordInput& in, int32_t size) {
        return ReadBufferPayload(classCode, in, size);
    }));
}

void CFBuilder::OnFontPayload(CDataInputStream& stream, int32_t length)
{
    ZV_CHECK(m_Current, kErrorGeneric);
    ReplaceCurrent(ReadBounded(stream, length, [](CRecordInput& in, int32_t size) -> std::unique_ptr<CCFNode> {
        return FontBufferParser(in, size);
    }));
}

int32_t CFBuilder::OnComplete()
{
    int64_t budget = m_MergedParamLimit;
    auto [first, last] = m_ScriptBuffers.equal_range(kTypeBehavior);
    for (auto it = first; it != last; ++it)
        MergeBufferParams(*it->second, budget);
    return 0;
}

void CFBuilder::OnAbort()
{
    // Open nodes are not attached yet: each is freed with its own subtree.
    m_Open.clear();
    m_Current = nullptr;
    m_Groups.clear();
    m_ScriptBuffers.clear();
    m_ComponentsByBuffer.clear();
    m_ComponentsById.clear();
    m_Root.reset();
}

std::unique_ptr<CCFNode> CFBuilder::TakeRoot()
{
    // The indexes point into the tree the caller now owns.
    m_ScriptBuffers.clear();
    m_ComponentsByBuffer.clear();
    m_ComponentsById.clear();
    return std::move(m_Root);
}

CFBuilder::CParamGroup& CFBuilder::NewestGroup()
{
    // Group records outside a group have nowhere to go.
    ZV_CHECK(!m_Groups.empty(), kErrorGeneric);
    return m_Groups.back();
}

void CFBuilder::FinishNode(CCFNode& node)
{
    if (node.GetType() == kCFNodeScriptBuffer) {
        m_ScriptBuffers.emplace(ReadLong(node, kCFPropClassCode), &node);
        return;
    }
    if (node.GetType() != kCFNodeComponent)
        return;
    CGUID id;
    node.GetPropertyRef(kCFPropId).GetGuid(id);
    m_ComponentsById.emplace(id, &node);
    CGUID bufferId;
    if (node.HasProperty(kCFPropSourceId)) {
        CGUID sourceId;
        node.GetPropertyRef(kCFPropSourceId).GetGuid(sourceId);
        auto source = m_ComponentsById.find(sourceId);
        if (source == m_ComponentsById.end() || !source->second->HasProperty(kCFPropBufferId))
            return;
        source->second->GetPropertyRef(kCFPropBufferId).GetGuid(bufferId);
    } else if (node.HasProperty(kCFPropBufferId)) {
        node.GetPropertyRef(kCFPropBufferId).GetGuid(bufferId);
    } else {
        return;
    }
    m_ComponentsByBuffer.emplace(bufferId, &node);
}

void CFBuilder::ReplaceCurrent(std::unique_ptr<CCFNode> replacement)
{
    if (!replacement)
        return;
    COpenNode& top = m_Open.back();
    replacement->CopyFrom(*top.node);
    // Copying leaves children behind: move them across, in order.
    for (std::unique_ptr<CCFNode>& child : top.node->TakeChildren())
        replacement->AddChild(std::move(child));
    top.node = replacement.get();
    if (top.owned)
        top.owned = std::move(replacement);
    else
        m_Root = std::move(replacement);
    m_Current = top.node;
}

void CFBuilder::MergeBufferParams(const CCFNode& buffer, int64_t& budget)
{
    const auto* script = dynamic_cast<const CCFScriptBufferNode*>(&buffer);
    if (!script)
        return;
    CGUID id;
    buffer.GetPropertyRef(kCFPropId).GetGuid(id);
    auto [first, last] = m_ComponentsByBuffer.equal_range(id);
    for (auto it = first; it != last; ++it)
        MergeParams(*it->second, *script, budget);
}
