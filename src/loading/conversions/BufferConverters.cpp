/*
 * Routes each kind of buffer to its conversion, by node type when loading and by component type
 * code when saving. A loader asks FindBufferConverter for a function and calls it with a
 * CBufferConversion; the function checks the node's class, runs the conversion and wraps the
 * result as a shared asset. Saving goes through BufferNodeFromComponent, which checks the
 * component's class in the same way. No state is kept between calls.
 */
#include "loading/conversions/BufferConverters.h"

#include "components/model/Model.h"
#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/conversions/AnimBufferConversion.h"
#include "loading/conversions/BehaviorBufferConversion.h"
#include "loading/conversions/ImageConversion.h"
#include "loading/conversions/ModelTrans.h"
#include "loading/conversions/SoundBufferConversion.h"
#include "loading/conversions/TextBufferConversion.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/payloads/CFModelBufferNode.h"

namespace {

// The node as the payload class its type promises; a node built under that
// type but of another class is refused rather than misread.
template <typename Node>
const Node& Payload(const CBufferConversion& conversion)
{
    // The pointer form of dynamic_cast yields null on a mismatch, so the failure is raised with
    // this module's error code and not as std::bad_cast.
    const auto* node = dynamic_cast<const Node*>(&conversion.node);
    ZV_CHECK(node != nullptr, kErrorGeneric, "a buffer node of the wrong class");
    return *node;
}

// Moves ownership from the unique pointer to a shared one typed as the base asset. An empty
// component gives an empty shared pointer.
template <typename Component>
ZVSharedPtr<CAsset> Shared(std::unique_ptr<Component> component)
{
    return ZVSharedPtr<CAsset>(component.release());
}

ZVSharedPtr<CAsset> ConvertModel(const CBufferConversion& c)
{
    return Shared(CModelTrans::CFToModel(Payload<CCFModelBufferNode>(c), c.host));
}

// Images and sounds are the two kinds that receive the content id and the cached component; the
// other four converters ignore both. The cached pointer is borrowed from the conversion, which
// holds its reference during the call.
ZVSharedPtr<CAsset> ConvertImage(const CBufferConversion& c)
{
    return Shared(CFToImage(Payload<CCFImageBufferNode>(c), c.host, c.contentId, c.cached.Get()));
}

ZVSharedPtr<CAsset> ConvertAnimation(const CBufferConversion& c)
{
    return Shared(CFToAnimationTrack(Payload<CCFAnimBufferNode>(c), c.host));
}

ZVSharedPtr<CAsset> ConvertBehavior(const CBufferConversion& c)
{
    return Shared(CFToBehavior(Payload<CCFScriptBufferNode>(c), c.host));
}

ZVSharedPtr<CAsset> ConvertSound(const CBufferConversion& c)
{
    return Shared(CFToSound(Payload<CCFSoundBufferNode>(c), c.host, c.contentId, c.cached.Get()));
}

ZVSharedPtr<CAsset> ConvertText(const CBufferConversion& c)
{
    return Shared(CFToText(Payload<CCFTextBufferNode>(c), c.host));
}

// The component as the class its type promises.
template <typename Component>
Component& Holder(CAsset& component)
{
    auto* held = dynamic_cast<Component*>(&component);
    ZV_CHECK(held != nullptr, kErrorGeneric, "a buffer holder of the wrong class");
    return *held;
}

}  // namespace

// Lists the same six types as FindBufferConverter, so a new buffer type has to be added to both
// switches or the two will disagree.
bool IsBufferNodeType(int32_t nodeType)
{
    switch (nodeType) {
        case kCFNodeModelBuffer:
        case kCFNodeImageBuffer:
        case kCFNodeAnimationBuffer:
        case kCFNodeScriptBuffer:
        case kCFNodeSoundBuffer:
        case kCFNodeTextBuffer:
            return true;
        default:
            return false;
    }
}

// Nothing is converted here; the caller gets a plain function pointer and must test it for null
// before calling.
BufferConverter FindBufferConverter(int32_t nodeType)
{
    switch (nodeType) {
        case kCFNodeModelBuffer:
            return &ConvertModel;
        case kCFNodeImageBuffer:
            return &ConvertImage;
        case kCFNodeAnimationBuffer:
            return &ConvertAnimation;
        case kCFNodeScriptBuffer:
            return &ConvertBehavior;
        case kCFNodeSoundBuffer:
            return &ConvertSound;
        case kCFNodeTextBuffer:
            return &ConvertText;
        default:
            return nullptr;
    }
}

// The type code picks the conversion and Holder then confirms that the object agrees: kTypeSound
// given with an image object raises instead of being read as a sound. An unlisted code returns
// null without looking at the component.
std::unique_ptr<CCFNode> BufferNodeFromComponent(int32_t typeCode, CAsset& component, bool purePixels)
{
    switch (typeCode) {
        case kTypeModel:
            return CModelTrans::ModelBufferToCF(Holder<CModel>(component));
        case kTypeImage:
            return CFImageBufferNodeFromBuffer(Holder<CImage>(component), purePixels);
        case kTypeAnimationTrack:
            return CFAnimBufferNodeFromBuffer(Holder<CAnimationTrack>(component));
        case kTypeBehavior:
            return CFScriptBufferNodeFromBehaviorBuffer(Holder<CBehavior>(component));
        case kTypeSound:
            return CFSoundBufferNodeFromBuffer(Holder<CSound>(component));
        case kTypeText:
            return CFTextBufferNodeFromBuffer(Holder<CText>(component));
        default:
            return nullptr;
    }
}
