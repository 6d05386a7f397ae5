// Live virtual assets, their library sources and buffers into canonical-form
// nodes, each written in difference mode. Subtrees are walked on work lists,
// so any depth is safe.
#include <vector>

#include "components/asset/Asset.h"
#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/conversions/BufferConverters.h"
#include "media/buffers/SharedBuffer.h"
#include "playback/aspects/SceneAspectCache.h"
#include "playback/aspects/TimeAspectCache.h"
#include "playback/library/Library.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetCache.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/cf/PropertyContainerCFNode.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/containers/Memento.h"
#include "properties/ids/PropertyTable.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFSnapshotContext.h"

namespace {

// Shared values are compared by what they hold, not by which object holds it.
bool SameContent(const CAttribute& a, const CAttribute& b)
{
    if (a.GetType() != b.GetType())
        return false;
    // For the shared kinds both pointers must be set before they are followed; if either is null
    // the values count as different.
    switch (a.GetType()) {
        case ESHAREDVECTOR2:
            return a.RefSharedVector2() && b.RefSharedVector2() && *a.RefSharedVector2() == *b.RefSharedVector2();
        case ESHAREDVECTOR3:
            return a.RefSharedVector3() && b.RefSharedVector3() && *a.RefSharedVector3() == *b.RefSharedVector3();
        case ESHAREDCOLOR:
            return a.RefSharedColor() && b.RefSharedColor() && *a.RefSharedColor() == *b.RefSharedColor();
        case ESHAREDROTATION:
            return a.RefSharedRotation() && b.RefSharedRotation() &&
                   a.RefSharedRotation()->IsEqual(*b.RefSharedRotation());
        default:
            return a == b;
    }
}

// The values that differ from the reference (parameters when they differ
// at all), without the ids the node writes itself.
void WriteDifferences(const CPropertyContainer& values, const CPropertyContainer& reference,
                      const CCFSnapshotContext& context, CVAsset* owner, CCFNode& node)
{
    CPropertyContainer differences;
    std::vector<int32_t> ids;
    values.ListPropertyIds(ids);
    for (int32_t id : ids) {
        if (id == kPropertyId || id == kPropertyPropSource)
            continue;
        // Only an id that both containers hold is compared: with a reference of 1.0, a value of
        // 0.5 is written and a value of 1.0 is not, and an id the reference lacks is left out.
        const CAttribute* mine = nullptr;
        const CAttribute* theirs = nullptr;
        if (values.GetProperty(id, mine) && mine && reference.GetProperty(id, theirs) && theirs &&
            !SameContent(*mine, *theirs))
            differences.SetProperty(id, *mine);
    }
    if (const CDynamicParamHolder* params = values.FindDynamicParams()) {
        const CDynamicParamHolder* base = reference.FindDynamicParams();
        if (!base || !params->IsEqual(*base))
            differences.GetDynamicParams() = *params;
    }
    PropertyContainerToCFNode(differences, node, &context, true, owner);
}

void WriteIdentity(CCFNode& node, int32_t typeCode, const CGUID& id)
{
    node.SetProperty(kCFPropClassCode, CCFValueHolder(typeCode));
    node.SetProperty(kCFPropId, CCFValueHolder(id));
}

// Null when the context has no library or the asset's source id is null; CaptureOneInstance then
// compares with the defaults of the type instead.
CVAsset* KnownSource(const CVAsset& asset, const CCFSnapshotContext& context)
{
    CLibrary* library = context.GetOwner();
    return library && !asset.GetNodeId().IsNull() ? library->FindById(asset.GetNodeId()) : nullptr;
}

// The instance node of one asset; false when it is on no slide.
bool CaptureOneInstance(CVAsset& asset, CCFSnapshotContext& context)
{
    CMemento* first = nullptr;
    CMemento* reference = nullptr;
    if (!SelectSlideMementos(asset, first, reference))
        return false;
    // The first memento must exist once the asset is on a slide, because it supplies the values
    // whenever no reference memento was chosen.
    ZV_CHECK(first != nullptr, kErrorGeneric, "an instance without a slide memento");
    const CMemento& values = reference ? *reference : *first;
    const int32_t typeCode = asset.GetTypeCode();

    auto node = std::make_unique<CCFNode>(kCFNodeComponent);
    CVAsset* source = KnownSource(asset, context);
    // The differences make sense only beside the base they were taken against: the source's
    // memento, named by the source id written below, or else a fresh memento of the type.
    if (source && source->GetMemento()) {
        // A part saved for a running presentation leans on that one's library.
        if (!context.GetSubtree())
            CaptureSourceAsset(source, context, false);
        WriteDifferences(values, *source->GetMemento(), context, &asset, *node);
    } else {
        // Clearing the source makes the id written below null, even when a source without a
        // memento was found, so the node never names a base that its differences were not taken
        // against.
        source = nullptr;
        const CMementoPtr fresh = CMemento::Create(typeCode);
        ZV_CHECK(static_cast<bool>(fresh), kErrorGeneric, "an instance of an unknown type");
        WriteDifferences(values, *fresh, context, &asset, *node);
    }
    WriteIdentity(*node, typeCode, asset.GetId());
    node->SetProperty(kCFPropSourceId, CCFValueHolder(source ? asset.GetNodeId() : CGUID()));
    if (const CVAssetTimeContext* clock = asset.GetTimeContext())
        node->AddChild(BuildTimeAspectNode(*clock, context));
    node->AddChild(BuildSceneAspectNode(*asset.GetTreeNode(), context));

    // The node joins the list only when it is complete, so a check that fails earlier leaves no
    // partial instance there.
    CCFNode* list = context.GetAssetListNode() ? context.GetAssetListNode() : context.GetRootNode();
    ZV_CHECK(list != nullptr, kErrorGeneric, "a capture without a root node");
    list->AddChild(std::move(node));
    return true;
}

// CaptureBuffer raises the generic failure for any kind not listed here, so a kind added to the
// list also needs a converter behind BufferNodeFromComponent.
bool IsBufferCaptureKind(int32_t typeCode)
{
    switch (typeCode) {
        case kTypeImage:
        case kTypeAnimationTrack:
        case kTypeBehavior:
        case kTypeModel:
        case kTypeSound:
        case kTypeText:
            return true;
        default:
            return false;
    }
}

// The buffer node of the source's component; null when it has none or the
// converter makes none.
std::unique_ptr<CCFNode> ConvertBuffer(int32_t typeCode, CVAsset& source, bool purePixels)
{
    CAsset* component = source.GetRealAsset();
    return component ? BufferNodeFromComponent(typeCode, *component, purePixels) : nullptr;
}

}  // namespace

// Instances go first and bring in the sources they use; the library pass then adds the rest, since
// CaptureSourceAsset skips ids that already have a node. The test for a library matters because
// CaptureLibrarySources raises the generic failure without one.
void CaptureVAssetTree(CVAsset* asset, CCFSnapshotContext& context, bool instanceOnly)
{
    CaptureInstance(asset, context, true);
    if (!instanceOnly && !context.GetSubtree() && context.GetOwner())
        CaptureLibrarySources(context);
}

void CaptureInstance(CVAsset* asset, CCFSnapshotContext& context, bool recursive)
{
    ZV_CHECK(asset != nullptr, kErrorGeneric, "no asset to capture");
    std::vector<CVAsset*> work{asset};
    while (!work.empty()) {
        CVAsset* next = work.back();
        work.pop_back();
        // An asset on no slide is left out with its subtree.
        if (!CaptureOneInstance(*next, context) || !recursive)
            continue;
        const CVAssetNode* node = next->GetTreeNode();
        // Children are pushed last to first so that the stack gives them back in order: for
        // children 0, 1, 2 the pushes are 2, 1, 0, and child 0 with its whole subtree is written
        // before child 1. The starting asset itself is not put to ShouldInclude.
        for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
            CVAsset* child = node->GetChild(i);
            if (child && context.ShouldInclude(*child))
                work.push_back(child);
        }
    }
}

void CaptureSourceAsset(CVAsset* sourceAsset, CCFSnapshotContext& context, bool recursive)
{
    ZV_CHECK(sourceAsset != nullptr, kErrorGeneric, "no source asset to capture");
    CLibrary* library = context.GetOwner();
    std::vector<CVAsset*> work{sourceAsset};
    while (!work.empty()) {
        CVAsset* source = work.back();
        work.pop_back();
        if (context.HasNodeForGuid(source->GetId()))
            continue;
        const int32_t typeCode = source->GetTypeCode();
        auto node = std::make_unique<CCFNode>(kCFNodeComponent);
        // A source has no further source to lean on, so its values are compared with a new memento
        // of its type.
        const CMementoPtr fresh = CMemento::Create(typeCode);
        ZV_CHECK(static_cast<bool>(fresh) && source->GetMemento(), kErrorGeneric, "a source of an unknown type");
        WriteDifferences(*source->GetMemento(), *fresh, context, nullptr, *node);
        WriteIdentity(*node, typeCode, source->GetId());
        const CGUID bufferId = library ? library->GetSourceBufferId(source->GetId()) : CGUID();
        // A buffer id on music or video is neither written nor followed, as CaptureBuffer has no
        // converter for these kinds and would raise the generic failure.
        const bool media = typeCode == kTypeMusic || typeCode == kTypeVideo;
        if (!bufferId.IsNull() && !media) {
            node->SetProperty(kCFPropBufferId, CCFValueHolder(bufferId));
            CaptureBuffer(bufferId, source, context);
        }
        // Recorded before the children are visited, so a link that leads back to this source finds
        // its node and the walk ends even on a cycle.
        context.AddNodeForObject(source, std::move(node));
        if (!recursive)
            continue;
        for (int32_t i = source->GetChildCount() - 1; i >= 0; --i) {
            if (CVAsset* child = source->GetGraphChild(i))
                work.push_back(child);
        }
    }
}

void CaptureBuffer(const CGUID& bufferId, CVAsset* sourceAsset, CCFSnapshotContext& context)
{
    ZV_CHECK(sourceAsset != nullptr, kErrorGeneric, "no source for a buffer");
    if (context.HasBufferNodeForGuid(bufferId))
        return;
    const int32_t typeCode = sourceAsset->GetTypeCode();
    ZV_CHECK(IsBufferCaptureKind(typeCode), kErrorGeneric, "a buffer of a kind without a converter");
    // A source without a real component gives no node either, so it fails the check below just as
    // a converter without a result does.
    std::unique_ptr<CCFNode> node = ConvertBuffer(typeCode, *sourceAsset, context.GetOption() == 0);
    ZV_CHECK(node != nullptr, kErrorGeneric, "a buffer converter that made no node");
    // The buffer node carries the type code of the source that brought it, but the buffer's own
    // id.
    WriteIdentity(*node, typeCode, bufferId);
    CAsset* component = sourceAsset->GetRealAsset();
    // The content id is optional: a component without a shared buffer leaves the property off and
    // the node is still added.
    if (CSharedBuffer* buffer = component ? component->GetSharedBuffer() : nullptr) {
        CCFWideString content;
        content.AssignText(buffer->GetContentID()->ToString().ToU16String());
        node->SetProperty(kAspectContentId, CCFValueHolder(content));
    }
    context.AddBufferNode(std::move(node), bufferId);
}

void CaptureLibrarySources(CCFSnapshotContext& context)
{
    CLibrary* library = context.GetOwner();
    ZV_CHECK(library != nullptr, kErrorGeneric, "library sources captured without a library");
    // Each source is walked with its links; one met earlier, through an instance or another
    // source, is passed over by its id.
    for (const auto& [id, source] : library->GetSourceAssets()) {
        if (source)
            CaptureSourceAsset(source, context, true);
    }
}
