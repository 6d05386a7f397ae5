/*
 * Rebuilds an older tree as a new one in two stages. Convert first walks the old branches in
 * stored order, and their handlers create or find components by id in a shared lookup, filling
 * them from what they read. Only then are the finished components moved into one flat list, those
 * from time contexts first, in the order OrderContextComponents gives, then those from the
 * hierarchy. Until that move a single map owns the components, and the lookup and lists hold raw
 * pointers to them. Reading order matters, since a link needs its component to exist and an id
 * redirection acts on later lookups only.
 */
#include "zmfile/reader/CF223Converter.h"

#include <algorithm>
#include <optional>

#include "foundation/math/FloatToInt.h"
#include "zmfile/cf/CFNodeTree.h"
#include "zmfile/reader/CF223ContextOrder.h"
#include "zmfile/reader/CFPropertyRules.h"

namespace {

// Node types of the older shape only.
constexpr int32_t kOldHierarchy = 26;
constexpr int32_t kOldHierarchyGroup = 27;
constexpr int32_t kOldLinks = 32;
constexpr int32_t kOldLink = 33;
constexpr int32_t kOldBuffers = 34;

constexpr int32_t kPropStartTime = 18;
constexpr int32_t kPropEndTime = 19;
constexpr int32_t kPropPriority = 24;
constexpr int32_t kPropTimeIndependent = 26;
constexpr int32_t kPropMaxTime = 111;
constexpr int32_t kPropMinTime = 112;
constexpr int32_t kPropRate = 113;
constexpr int32_t kPropContextType = 114;
constexpr int32_t kPropInitialState = 115;
constexpr int32_t kPropPlacementParent = 162;
constexpr int32_t kPropPlacementContext = 163;
constexpr int32_t kPropSlideStart = 165;
constexpr int32_t kPropSlideLength = 166;
constexpr int32_t kPropFormerId = 170;
constexpr int32_t kPropContextAlias = 174;
constexpr int32_t kPropContextLoops = 177;
constexpr int32_t kPropSecondsMax = 178;
constexpr int32_t kPropSecondsMin = 179;

// A component with this id takes its time range from the context node itself, and its context type
// defaults to 1 where others get 0.
const CGUID kAllOnes(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);

[[noreturn]] void Fail()
{
    throw CF223ConverterException();
}

void RequireType(const CCFNode& node, int32_t type)
{
    if (node.GetType() != type)
        Fail();
}

CGUID RequiredGuid(const CCFNode& node, int32_t id)
{
    if (!node.HasProperty(id))
        Fail();
    CGUID value;
    node.GetPropertyRef(id).GetGuid(value);
    return value;
}

int32_t RequiredLong(const CCFNode& node, int32_t id)
{
    if (!node.HasProperty(id))
        Fail();
    return node.GetPropertyRef(id).GetLong();
}

CCFNode& RequiredChild(CCFNode& parent, int32_t type)
{
    CCFNode* child = FindChildOfType(parent, type);
    if (!child)
        Fail();
    return *child;
}

void CopyIfPresent(const CCFNode& from, int32_t fromId, CCFNode& to, int32_t toId)
{
    if (from.HasProperty(fromId))
        to.SetProperty(toId, from.GetPropertyRef(fromId));
}

void CopyRequired(const CCFNode& from, int32_t id, CCFNode& to)
{
    if (!from.HasProperty(id))
        Fail();
    to.SetProperty(id, from.GetPropertyRef(id));
}

void CopyParamRecords(const CCFNode& from, CCFNode& to)
{
    for (int32_t i = 0; i < from.GetParamRecordCount(); ++i)
        to.AddParamRecord(*from.GetParamRecord(i));
}

// Seconds as a float to whole milliseconds, rounded half up.
void SetMilliseconds(const CCFNode& from, int32_t fromId, CCFNode& to, int32_t toId)
{
    if (!from.HasProperty(fromId))
        return;
    float seconds = 0.0f;
    from.GetPropertyRef(fromId).GetFloat(seconds);
    // Scaled in double: 0.25 seconds becomes 250.5 with the added half and 250 as the result.
    to.SetProperty(toId, CCFValueHolder(FloatToInt(static_cast<double>(seconds) * 1000.0 + 0.5)));
}

// The type-14 node under the component's type-8 child.
CCFNode& TimeContextOf(CCFNode& component)
{
    // Raises unless the container was added before, so callers first ask
    // FindOrMakeContextComponent for one.
    return RequiredChild(RequiredChild(component, kCFNodeTimeContexts), kCFNodeTimeContext);
}

template <class Visit>
void ForEachChild(CCFNode& parent, int32_t requiredType, Visit visit)
{
    // Each child is checked just before its visit, so earlier siblings are already converted when
    // a later one raises. The visitor must not remove children from this parent, or the index
    // would skip some.
    for (int32_t i = 0; i < parent.GetChildCount(); ++i) {
        CCFNode& child = *parent.GetChild(i);
        RequireType(child, requiredType);
        visit(child);
    }
}

}  // namespace

CF223Converter::CF223Converter()
{
    // Fill the shared rule table now, before any conversion needs it.
    FindPropertyRule(0, 0);
}

CF223Converter::~CF223Converter() = default;

void CF223Converter::Reset()
{
    // The raw pointers go before the map that owns their nodes, which is cleared last and frees
    // whatever was not released.
    m_ComponentsById.clear();
    m_IdRemap.clear();
    m_HierarchyComponents.clear();
    m_ContextComponents.clear();
    m_BufferNodes.clear();
    m_MadeComponents.clear();
}

std::unique_ptr<CCFNode> CF223Converter::Convert(CCFNode& oldRoot)
{
    Reset();
    RequireType(oldRoot, kCFNodeOlderRoot);

    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    auto settings = std::make_unique<CCFNode>(kCFNodePresentationSettings);
    CopyTranslatedProperties(oldRoot, *settings);
    root->AddChild(std::move(settings));

    for (int32_t i = 0; i < oldRoot.GetChildCount(); ++i) {
        CCFNode& branch = *oldRoot.GetChild(i);
        switch (branch.GetType()) {
            case kOldHierarchy:
                ConvertHierarchy(branch);
                break;
            case kCFNodePresentationSettings:
                ForEachChild(branch, kCFNodeTimeContext, [this](CCFNode& context) { ConvertTimeContext(context); });
                break;
            case kOldBuffers:
                TakeOverBuffers(branch);
                break;
            default:
                Fail();
        }
    }

    auto list = std::make_unique<CCFNode>(kCFNodeComponentList);
    // The order rests on the links written to the placements, so it is asked for only after the
    // old branches have been read.
    for (CCFNode* component : OrderContextComponents(m_ContextComponents)) {
        if (std::unique_ptr<CCFNode> placed = Release(component))
            list->AddChild(std::move(placed));
    }
    // A component that is already placed yields null here and is passed over, so it cannot enter
    // the list twice.
    for (CCFNode* component : m_HierarchyComponents) {
        if (std::unique_ptr<CCFNode> placed = Release(component))
            list->AddChild(std::move(placed));
    }
    root->AddChild(std::move(list));
    for (std::unique_ptr<CCFNode>& buffer : m_BufferNodes)
        root->AddChild(std::move(buffer));

    // What was not placed (components dropped on the way) goes now.
    Reset();
    return root;
}

void CF223Converter::ConvertHierarchy(CCFNode& hierarchy)
{
    ForEachChild(hierarchy, kOldHierarchyGroup, [this](CCFNode& group) {
        ForEachChild(group, kCFNodeComponentList, [this](CCFNode& list) {
            ForEachChild(list, kCFNodeComponent, [this](CCFNode& component) { ConvertHierarchyComponents(component); });
        });
    });
}

// Flattens a component and its descendants: nesting turns into a parent id property, and children
// of other types are ignored.
void CF223Converter::ConvertHierarchyComponents(CCFNode& topComponent)
{
    // Pre-order from a work list: components may nest to any depth.
    struct Pending {
        CCFNode* m_Old;
        std::optional<CGUID> m_ParentId;
    };
    std::vector<Pending> pending{{&topComponent, std::nullopt}};
    while (!pending.empty()) {
        Pending next = pending.back();
        pending.pop_back();
        CCFNode& old = *next.m_Old;
        CGUID id = RequiredGuid(old, kCFPropId);
        CCFNode* component = FindComponent(id);
        // A component found here was made for this id before; it is filled further but stays in
        // the list it first joined, so it is placed once.
        if (!component) {
            component = &MakeComponent(id);
            m_HierarchyComponents.push_back(component);
        }
        CopyTranslatedProperties(old, *component);
        CopyParamRecords(old, *component);
        if (next.m_ParentId)
            component->SetProperty(kCFPropParentId, CCFValueHolder(*next.m_ParentId));
        // Backwards, so that siblings come off the stack in their stored order.
        for (int32_t i = old.GetChildCount() - 1; i >= 0; --i) {
            if (old.GetChild(i)->GetType() == kCFNodeComponent)
                pending.push_back({old.GetChild(i), id});
        }
    }
}

void CF223Converter::ConvertTimeContext(CCFNode& timeContext)
{
    CGUID parentId = RequiredGuid(timeContext, kCFPropParentId);
    CGUID id = RequiredGuid(timeContext, kCFPropId);
    if (timeContext.HasProperty(kPropContextAlias)) {
        CGUID alias;
        timeContext.GetPropertyRef(kPropContextAlias).GetGuid(alias);
        // The component goes under the alias, and later calls of Remap lead the context's own id
        // to it.
        m_IdRemap[id] = alias;
        id = alias;
    }
    // Held by the converter until the end, so this stays valid even if an
    // instance below drops the component from the lists.
    CCFNode& contextComponent = FindOrMakeContextComponent(id, true);
    // Makes the parent's component if it is not there yet, without times; those are added when a
    // later call asks for them.
    FindOrMakeContextComponent(parentId, false);

    // Stored order counts: ConvertLink raises for a component not made yet, so instances have to
    // come before their links.
    for (int32_t i = 0; i < timeContext.GetChildCount(); ++i) {
        CCFNode& child = *timeContext.GetChild(i);
        if (child.GetType() == kCFNodeComponentList)
            ForEachChild(child, kCFNodeComponent, [&](CCFNode& instance) { ConvertInstance(instance, id); });
        else if (child.GetType() == kOldLinks)
            ForEachChild(child, kOldLink, [this](CCFNode& link) { ConvertLink(link); });
        else
            Fail();
    }

    // Done after the children, so these values replace times an instance of the same id wrote.
    // They are copied as they are, not scaled from seconds.
    if (id == kAllOnes) {
        CCFNode& times = TimeContextOf(contextComponent);
        CopyIfPresent(timeContext, kPropEndTime, times, kPropMaxTime);
        CopyIfPresent(timeContext, kPropStartTime, times, kPropMinTime);
    }
}

// Splits one instance over three nodes: its translated properties and parameters go to the slide
// entry, identity and priority to the component, and the context id to the placement.
void CF223Converter::ConvertInstance(CCFNode& instance, const CGUID& contextId)
{
    CGUID id = RequiredGuid(instance, kCFPropId);
    CGUID context = Remap(contextId);
    CCFNode& component = FindOrMakeContextComponent(id, false);
    CCFNode& placement = RequiredChild(component, kCFNodePlacement);
    CCFNode& slide = RequiredChild(placement, kCFNodeSlideEntry);

    CopyTranslatedProperties(instance, slide);
    CopyParamRecords(instance, slide);

    // OrderContextComponents reads the priority from the component when it ranks siblings.
    CopyIfPresent(instance, kPropPriority, component, kPropPriority);
    CopyRequired(instance, kCFPropClassCode, component);
    CopyRequired(instance, kCFPropSourceId, component);
    placement.SetProperty(kPropPlacementContext, CCFValueHolder(context));

    if (instance.HasProperty(kPropTimeIndependent)) {
        // Returns the same component as above, now with a time container if it had none.
        CCFNode& times = TimeContextOf(FindOrMakeContextComponent(id, true));
        SetMilliseconds(instance, kPropSecondsMax, times, kPropMaxTime);
        SetMilliseconds(instance, kPropSecondsMin, times, kPropMinTime);
        if (instance.HasProperty(kPropContextType))
            CopyIfPresent(instance, kPropContextType, times, kPropContextType);
        else
            times.SetProperty(kPropContextType, CCFValueHolder(id == kAllOnes ? 1 : 0));
        // Written last, so it overrides the type chosen above: a stored type of 0 with loops set
        // ends as 1.
        if (instance.HasProperty(kPropContextLoops)) {
            uint8_t loops = 0;
            instance.GetPropertyRef(kPropContextLoops).GetBool(loops);
            times.SetProperty(kPropContextType, CCFValueHolder(loops ? 1 : 0));
        }
        CopyIfPresent(instance, kPropInitialState, times, kPropInitialState);
        CopyIfPresent(instance, kPropRate, times, kPropRate);
    }

    if (instance.HasProperty(kPropFormerId)) {
        CGUID former;
        instance.GetPropertyRef(kPropFormerId).GetGuid(former);
        if (Remap(former) != id) {
            m_IdRemap[former] = id;
            // The component this instance just filled is never the one to
            // drop, even when the former id names it.
            if (FindComponent(former) != &component)
                ForgetComponent(former);
        }
    }
}

void CF223Converter::ConvertLink(CCFNode& link)
{
    CGUID id = RequiredGuid(link, kCFPropId);
    CGUID parentId = Remap(RequiredGuid(link, kCFPropParentId));
    // A parent seen first in a link is made here with a time container, while the linked component
    // itself must exist already.
    if (!FindComponent(parentId))
        FindOrMakeContextComponent(parentId, true);
    CCFNode* component = FindComponent(id);
    if (!component)
        Fail();
    CCFNode& placement = RequiredChild(*component, kCFNodePlacement);
    CCFNode& slide = RequiredChild(placement, kCFNodeSlideEntry);
    // Start 1000 and end 4000 give a length of 3000. The subtraction below is unsigned because a
    // signed overflow would be undefined.
    int32_t start = RequiredLong(link, kPropStartTime);
    int32_t end = RequiredLong(link, kPropEndTime);
    // This link is what OrderContextComponents follows; a context component without one counts as
    // top level.
    placement.SetProperty(kPropPlacementParent, CCFValueHolder(parentId));
    slide.SetProperty(kPropSlideStart, CCFValueHolder(start));
    // 32-bit wrap-around, as the stored times were computed.
    slide.SetProperty(kPropSlideLength,
                      CCFValueHolder(static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(start))));
}

void CF223Converter::TakeOverBuffers(CCFNode& buffers)
{
    while (buffers.GetChildCount() > 0) {
        // Child 0 each time, as taking it moves the next one up. The type is checked first, so a
        // rejected node stays in the old tree while those before it have already left.
        int32_t type = buffers.GetChild(0)->GetType();
        if (type < kCFNodeModelBuffer || type > kCFNodeSoundBuffer)
            Fail();
        m_BufferNodes.push_back(buffers.TakeFirstChild());
    }
}

// Follows one step only: with A led to B and B to C, A gives B. An unknown id comes back
// unchanged.
CGUID CF223Converter::Remap(const CGUID& id) const
{
    auto found = m_IdRemap.find(id);
    return found == m_IdRemap.end() ? id : found->second;
}

CCFNode* CF223Converter::FindComponent(const CGUID& id) const
{
    auto found = m_ComponentsById.find(id);
    return found == m_ComponentsById.end() ? nullptr : found->second;
}

// Replaces an existing lookup entry of the same id and joins no list, so callers search first and
// add the result to the list they want.
CCFNode& CF223Converter::MakeComponent(const CGUID& id)
{
    auto made = std::make_unique<CCFNode>(kCFNodeComponent);
    made->SetProperty(kCFPropId, CCFValueHolder(id));
    CCFNode& component = *made;
    // The node sits on the heap, so its address stays valid as key and reference when the map
    // grows.
    m_MadeComponents.emplace(&component, std::move(made));
    m_ComponentsById[id] = &component;
    return component;
}

CCFNode& CF223Converter::FindOrMakeContextComponent(const CGUID& id, bool withTimeContainer)
{
    CCFNode* component = FindComponent(id);
    if (!component) {
        component = &MakeComponent(id);
        // ConvertInstance and ConvertLink require this placement with its slide entry. A component
        // found above is returned with the children it has.
        auto placement = std::make_unique<CCFNode>(kCFNodePlacement);
        placement->AddChild(std::make_unique<CCFNode>(kCFNodeSlideEntry));
        component->AddChild(std::move(placement));
        m_ContextComponents.push_back(component);
    }
    if (withTimeContainer && !FindChildOfType(*component, kCFNodeTimeContexts)) {
        auto container = std::make_unique<CCFNode>(kCFNodeTimeContexts);
        container->AddChild(std::make_unique<CCFNode>(kCFNodeTimeContext));
        component->AddChild(std::move(container));
    }
    return *component;
}

// The owning map keeps the node, so references held by callers stay valid until Reset.
void CF223Converter::ForgetComponent(const CGUID& id)
{
    auto found = m_ComponentsById.find(id);
    if (found == m_ComponentsById.end())
        return;
    CCFNode* component = found->second;
    m_ComponentsById.erase(found);
    std::erase(m_HierarchyComponents, component);
    std::erase(m_ContextComponents, component);
}

// Ownership passes to the caller; asking again for the same node gives null.
std::unique_ptr<CCFNode> CF223Converter::Release(CCFNode* component)
{
    auto found = m_MadeComponents.find(component);
    if (found == m_MadeComponents.end())
        return nullptr;
    std::unique_ptr<CCFNode> released = std::move(found->second);
    m_MadeComponents.erase(found);
    return released;
}

// Mirrors ObjectToNode: name, bytes, size and style pass across, the name changing its string
// type.
std::unique_ptr<CFontFileData> CF223Converter::NodeToObject(const CCFFontBufferNode& node)
{
    return std::make_unique<CFontFileData>(node.GetName().ToString(), node.GetData(), node.GetDataSize(),
                                           node.GetStyle());
}

std::unique_ptr<CCFFontBufferNode> CF223Converter::ObjectToNode(const CFontFileData& font)
{
    auto node = std::make_unique<CCFFontBufferNode>();
    node->SetName(CCFWideString::FromString(font.GetName()));
    node->SetData(font.GetBytes(), font.GetSize());
    node->SetStyle(font.GetStyle());
    return node;
}
