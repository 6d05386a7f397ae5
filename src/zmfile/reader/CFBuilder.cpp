#include "zmfile/reader/CFBuilder.h"

#include <map>
#include <utility>

#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"
#include "zmfile/payloads/BufferKinds.h"
#include "zmfile/payloads/CFScriptBufferNode.h"
#include "zmfile/reader/MediaFileTags.h"
#include "zmfile/reader/RecordInput.h"
#include "zmfile/reader/TagRegistry.h"

namespace {

int32_t ReadLong(const CCFNode& node, int32_t id)
{
    return node.GetPropertyRef(id).GetLong();
}

// Runs the kind's reader over a payload of length bytes, which must take it
// all. The walker's own input is used as it is: a second input over it would
// read ahead and leave the walker counting bytes the reader never took.
std::unique_ptr<CCFNode> ReadWholePayload(const CBufferKindRow& kind, CDataInputStream& stream, int32_t length)
{
    auto run = [&](CRecordInput& in) {
        const uint64_t outer = in.GetBudget();
        ZV_CHECK(static_cast<uint64_t>(length) <= outer, kErrorGeneric, "a payload that runs past its container");
        in.SetBudget(static_cast<uint64_t>(length));
        const uint64_t before = in.GetConsumed();
        std::unique_ptr<CCFNode> node = kind.read(in, length);
        ZV_CHECK(in.GetConsumed() - before == static_cast<uint64_t>(length), kErrorGeneric,
                 "a payload its reader left short");
        in.SetBudget(outer - static_cast<uint64_t>(length));
        return node;
    };
    if (auto* walker = dynamic_cast<CRecordInput*>(&stream))
        return run(*walker);
    CRecordInput own(&stream);
    own.SetBudget(static_cast<uint64_t>(length));
    return run(own);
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
    ZV_CHECK(merged.m_Value.Get().SetString(text), kErrorGeneric,
             "a parameter value that does not convert to its buffer's type");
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
        ZV_CHECK(--budget >= 0, kErrorGeneric, "more merged parameters than a load allows");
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

CFBuilder::~CFBuilder()
{
    DiscardTree();
}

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
    ZV_CHECK(m_Tags.FindNodeType(tag, type), kErrorGeneric, "a container tag without a node type");
    auto node = std::make_unique<CCFNode>(type);
    if (const size_t* last = LastPropertyCount(type, m_Open.size()))
        node->ReserveProperties(*last);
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
        ZV_CHECK(m_Current, kErrorGeneric, "a parameter group outside every node");
        CCFParamRecord record;
        record.m_Name = std::move(group.name);
        record.m_Value = std::move(group.value);
        record.m_Subtype = group.subtype;
        m_Current->AddParamRecord(std::move(record));
        m_Groups.pop_back();
        return;
    }
    ZV_CHECK(!m_Open.empty(), kErrorGeneric, "a container closed that was never opened");
    COpenNode finished = std::move(m_Open.back());
    m_Open.pop_back();
    // A tree may hold millions of properties: the room kept for more goes.
    finished.node->ShrinkToFit();
    if (size_t* last = LastPropertyCount(finished.node->GetType(), m_Open.size()))
        *last = static_cast<size_t>(finished.node->GetPropertyCount());
    FinishNode(*finished.node);
    if (m_Open.empty()) {
        m_Current = nullptr;
        return;
    }
    m_Current = m_Open.back().node;
    // Only the root has no owner here, and the root is never attached.
    if (!finished.owned)
        return;
    m_Current->AddChild(std::move(finished.owned));
    if (m_Sink && IsListedComponent(*finished.node)) {
        m_HandedOver = true;
        m_Sink->OnComponentFinished(*finished.node);
    }
}

bool CFBuilder::IsListedComponent(const CCFNode& node) const
{
    return node.GetType() == kCFNodeComponent && m_Open.size() == 2 &&
           m_Open.back().node->GetType() == kCFNodeComponentList && m_Root->GetType() == kCFNodePresentation;
}

void CFBuilder::DiscardTree()
{
    if (m_HandedOver)
        m_Sink->OnTreeDiscarded();
    m_HandedOver = false;
}

void CFBuilder::OnValue(uint16_t tag, CCFValueHolder& value)
{
    switch (tag) {
        case kTagParamName:
            ZV_CHECK(!m_Groups.empty(), kErrorGeneric, "a name outside a parameter group");
            value.Get().GetString(NewestGroup().name);
            return;
        case kTagParamValue:
        case kTagParamTypedValue:
            ZV_CHECK(!m_Groups.empty(), kErrorGeneric, "a value outside a parameter group");
            NewestGroup().value = std::move(value);
            return;
        case kTagParamSubtype:
            ZV_CHECK(!m_Groups.empty(), kErrorGeneric, "a subtype outside a parameter group");
            NewestGroup().subtype = value.GetLong();
            return;
        default:
            break;
    }
    int32_t id = 0;
    ZV_CHECK(m_Tags.FindPropertyId(tag, id), kErrorGeneric, "a value tag without a property id");
    ZV_CHECK(m_Current, kErrorGeneric, "a value outside every node");
    // The walker's value is taken over, not cloned.
    m_Current->SetProperty(id, std::move(value));
}

void CFBuilder::OnParamRecord(CCFParamRecord& record)
{
    ZV_CHECK(m_Current, kErrorGeneric, "a parameter record outside every node");
    m_Current->AddParamRecord(std::move(record));
}

void CFBuilder::OnBufferPayload(CDataInputStream& stream, int32_t length)
{
    ZV_CHECK(m_Current, kErrorGeneric, "a payload outside every node");
    const CBufferKindRow* kind = FindBufferKindByClassCode(ReadLong(*m_Current, kCFPropClassCode));
    ZV_CHECK(kind != nullptr, kErrorGeneric, "a payload of a class without buffers");
    ReplaceCurrent(ReadWholePayload(*kind, stream, length));
}

void CFBuilder::OnFontPayload(CDataInputStream& stream, int32_t length)
{
    ZV_CHECK(m_Current, kErrorGeneric, "a payload outside every node");
    ReplaceCurrent(ReadWholePayload(*FindBufferKind(kBufferKindFont), stream, length));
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
    DiscardTree();
    // Open nodes are not attached yet: each is freed with its own subtree.
    m_Open.clear();
    m_Current = nullptr;
    m_Groups.clear();
    m_ScriptBuffers.clear();
    m_ComponentsByBuffer.clear();
    m_ComponentsById.Clear();
    m_IndexingById = false;
    m_Root.reset();
}

std::unique_ptr<CCFNode> CFBuilder::TakeRoot()
{
    // The indexes point into the tree the caller now owns.
    m_ScriptBuffers.clear();
    m_ComponentsByBuffer.clear();
    m_ComponentsById.Clear();
    m_IndexingById = false;
    // Whoever takes the tree tells the sink before freeing or replacing it.
    m_HandedOver = false;
    return std::move(m_Root);
}

CFBuilder::CParamGroup& CFBuilder::NewestGroup()
{
    // Callers with records of a group check for one first, saying which record came.
    ZV_CHECK(!m_Groups.empty(), kErrorGeneric, "a parameter group closed that was never opened");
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
    if (m_IndexingById)
        m_ComponentsById.Insert(id, &node);
    CGUID bufferId;
    if (node.HasProperty(kCFPropSourceId)) {
        CGUID sourceId;
        node.GetPropertyRef(kCFPropSourceId).GetGuid(sourceId);
        if (!m_IndexingById) {
            IndexFinishedComponents(node);
            m_IndexingById = true;
        }
        const CCFNode* source = m_ComponentsById.Find(sourceId);
        if (source == nullptr || !source->HasProperty(kCFPropBufferId))
            return;
        source->GetPropertyRef(kCFPropBufferId).GetGuid(bufferId);
    } else if (node.HasProperty(kCFPropBufferId)) {
        node.GetPropertyRef(kCFPropBufferId).GetGuid(bufferId);
    } else {
        return;
    }
    m_ComponentsByBuffer[bufferId].push_back(&node);
}

size_t* CFBuilder::LastPropertyCount(int32_t type, size_t depth)
{
    if (type < 0 || static_cast<size_t>(type) >= kShapeTypes || depth >= kShapeDepths)
        return nullptr;
    return &m_LastPropertyCounts[type][depth];
}

void CFBuilder::IndexFinishedComponents(CCFNode& finishing)
{
    auto index = [this](CCFNode& node) {
        if (node.GetType() != kCFNodeComponent)
            return;
        CGUID id;
        node.GetPropertyRef(kCFPropId).GetGuid(id);
        m_ComponentsById.Insert(id, &node);
    };
    // A subtree in the order its nodes finished: children first, in order.
    struct CVisit {
        CCFNode* node;
        int32_t next;
    };
    std::vector<CVisit> work;
    auto indexSubtree = [&](CCFNode& top) {
        work.push_back({&top, 0});
        while (!work.empty()) {
            CVisit& visit = work.back();
            if (visit.next < visit.node->GetChildCount()) {
                CCFNode* child = visit.node->GetChild(visit.next++);
                work.push_back({child, 0});
                continue;
            }
            CCFNode* done = visit.node;
            work.pop_back();
            index(*done);
        }
    };
    auto indexChildren = [&](CCFNode& parent) {
        for (int32_t i = 0; i < parent.GetChildCount(); ++i)
            indexSubtree(*parent.GetChild(i));
    };
    // The children attached to an open node all finished before its open
    // child began, whose own attached children finished after: outermost first.
    for (COpenNode& open : m_Open)
        indexChildren(*open.node);
    indexChildren(finishing);
    index(finishing);
}

void CFBuilder::ReplaceCurrent(std::unique_ptr<CCFNode> replacement)
{
    if (!replacement)
        return;
    COpenNode& top = m_Open.back();
    // Moving the list's children re-parents them: a sink reading them must
    // let go first.
    if (top.node->GetType() == kCFNodeComponentList || m_Open.size() == 1)
        DiscardTree();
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
    auto users = m_ComponentsByBuffer.find(id);
    if (users == m_ComponentsByBuffer.end())
        return;
    for (CCFNode* component : users->second) {
        if (m_Sink)
            m_Sink->OnComponentChanging(*component);
        MergeParams(*component, *script, budget);
    }
}
