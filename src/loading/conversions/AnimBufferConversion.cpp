/*
 * Copies animation keys one by one between a canonical node and a live track, carrying time,
 * value, both eases and the from-current flag. Loading makes the track through the component
 * factory and replaces its keys. Saving walks the animator's keys into slots allocated beforehand
 * and sorts the node once they are filled.
 */
#include "loading/conversions/AnimBufferConversion.h"

#include "components/animation/BezierAnimator.h"
#include "components/animation/BezierKey.h"
#include "components/asset/ComponentErrors.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/conversions/ConvertedComponent.h"

std::unique_ptr<CAnimationTrack> CFToAnimationTrack(const CCFAnimBufferNode& node, IActivationHost* host)
{
    std::unique_ptr<CAnimationTrack> track = CreateConvertedComponent<CAnimationTrack>(host, kTypeAnimationTrack);
    CBezierAnimator* animator = track->GetAnimator();
    ZV_CHECK(animator, kErrorComponent, "animation track without keys");
    // Whatever keys the new track starts with are dropped, so the result holds the node's keys
    // alone.
    animator->ClearKeys();
    for (int32_t i = 0; i < node.GetKeyCount(); ++i) {
        const CCFAnimKey& stored = *node.GetKey(i);
        AutoPtr<CBezierKey> key(new CBezierKey);
        key->SetTime(stored.time);
        key->SetValue(stored.value, true);
        key->SetEaseIn(stored.easeIn);
        key->SetEaseOut(stored.easeOut);
        // The low byte alone decides the flag: 0x100 reads as false, 0x101 as true.
        key->SetFromCurrent((stored.fromCurrent & 0xFF) != 0);
        // The track orders the key among the others and links its neighbours.
        animator->AddKey(std::move(key));
    }
    return track;
}

std::unique_ptr<CCFAnimBufferNode> CFAnimBufferNodeFromBuffer(CAnimationTrack& track)
{
    auto node = std::make_unique<CCFAnimBufferNode>();
    CBezierAnimator* animator = track.GetAnimator();
    if (!animator)
        return node;
    node->AllocKeys(animator->GetKeyCount());
    int32_t index = 0;
    // Stopping at either end keeps GetKey within the allocated slots.
    for (auto key = animator->Begin(); key != animator->End() && index < node->GetKeyCount(); ++key, ++index) {
        CCFAnimKey& stored = *node->GetKey(index);
        stored.time = key->GetTime();
        stored.value = key->GetValue();
        stored.easeIn = key->GetEaseIn();
        stored.easeOut = key->GetEaseOut();
        stored.fromCurrent = key->IsFromCurrent() ? 1 : 0;
    }
    node->SortKeys();
    return node;
}
