// A writer-made presentation of a given number of components that the player
// really activates and instantiates: the root scene with a clock, layers in
// it, and groups in the layers each holding a model whose source carries a
// material. Sources and instances both count as components, as they do in the
// file's asset list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/aspects/CacheAspect.h"
#include "playback/presentation/Presentation.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/payloads/CFModelBufferNode.h"
#include "zmfile/writer/MediaFileSave.h"

namespace benchplayer {

// What the file holds, so that a load can be checked against it.
struct CPresentationShape {
    int32_t components = 0;
    int32_t sources = 0;
    int32_t instances = 0;
};

inline CGUID Id(uint32_t kind, uint32_t n)
{
    return CGUID(n, static_cast<uint16_t>(kind), 0x5A5A, 0x77);
}

inline void Set(CCFNode& node, int32_t id, std::unique_ptr<CCFValue> value)
{
    node.SetProperty(id, CCFValueHolder(std::move(value)));
}

inline CCFNode& Child(CCFNode& parent, int32_t type)
{
    parent.AddChild(std::make_unique<CCFNode>(type));
    return *parent.GetChild(parent.GetChildCount() - 1);
}

inline CCFNode& Component(CCFNode& list, int32_t typeCode, const CGUID& id, const char16_t* name)
{
    CCFNode& node = Child(list, kCFNodeComponent);
    Set(node, kCFPropClassCode, CCFValue::NewLong(typeCode));
    Set(node, kCFPropId, CCFValue::NewGuid(id));
    Set(node, 23, CCFValue::NewString(CCFWideString(name)));
    return node;
}

inline void SlideState(CCFNode& placement)
{
    CCFNode& state = Child(placement, kCFNodeSlideEntry);
    Set(state, kAspectStart, CCFValue::NewLong(0));
    Set(state, kAspectDuration, CCFValue::NewLong(0x7FFFFFFE));
    Set(state, kAspectPresent, CCFValue::NewBool(1));
    Set(state, kAspectKeepWhenAbsent, CCFValue::NewBool(1));
}

// An instance of the source, placed below the parent on the root's clock.
inline CCFNode& Instance(CCFNode& list, int32_t typeCode, const CGUID& id, const CGUID& source, const CGUID& parent)
{
    CCFNode& node = Component(list, typeCode, id, u"Instance");
    Set(node, kCFPropSourceId, CCFValue::NewGuid(source));
    CCFNode& placement = Child(node, kCFNodePlacement);
    Set(placement, kAspectParentId, CCFValue::NewGuid(parent));
    Set(placement, kAspectTimeParentId, CCFValue::NewGuid(CPresentation::GetRootAssetId()));
    SlideState(placement);
    return node;
}

inline void ModelSettings(CCFNode& node, int32_t n)
{
    Set(node, 25, CCFValue::NewBool(1));
    Set(node, 24, CCFValue::NewLong(n));
    Set(node, 26, CCFValue::NewBool(0));
    Set(node, 29, CCFValue::NewVector3(CVector3(1.0f * static_cast<float>(n % 100), 2, 3)));
    Set(node, 30, CCFValue::NewRotation(CRotation(0, 1.5f, 0)));
    Set(node, 31, CCFValue::NewVector3(CVector3(1, 1, 1)));
    Set(node, 35, CCFValue::NewBool(1));
    Set(node, 142, CCFValue::NewFloat(100));
    Set(node, 37, CCFValue::NewFloat(10));
    Set(node, 38, CCFValue::NewFloat(1000));
}

// One root scene, 12 layers (source and instance) and groups of five: a group
// source and instance, a model source with its material source, and the
// model's instance inside the group. Components below the 25 of the frame are
// rounded down to whole groups of five. Every model shows one box mesh, the
// file's one buffer (a model without a mesh is refused when its instance is
// made, at the first played frame).
inline std::unique_ptr<CCFNode> MakePresentation(int32_t components, CPresentationShape& shape)
{
    constexpr int32_t kLayers = 12;
    const CGUID root = CPresentation::GetRootAssetId();
    auto tree = std::make_unique<CCFNode>(kCFNodePresentation);
    CCFNode& settings = Child(*tree, kCFNodePresentationSettings);
    Set(settings, 5, CCFValue::NewString(CCFWideString(u"Bench")));
    Set(settings, kCFPropVersion, CCFValue::NewLong(1));
    Set(settings, 7, CCFValue::NewLong(640));
    Set(settings, 8, CCFValue::NewLong(480));
    CCFNode& list = Child(*tree, kCFNodeComponentList);

    CCFNode& scene = Component(list, kTypeScene, root, u"Scene");
    Set(scene, kCFPropSourceId, CCFValue::NewGuid(CGUID()));
    CCFNode& clock = Child(Child(scene, kCFNodeTimeContexts), kCFNodeTimeContext);
    Set(clock, 116, CCFValue::NewString(CCFWideString(u"First")));
    SlideState(Child(scene, kCFNodePlacement));
    shape = {1, 0, 1};

    for (int32_t layer = 0; layer < kLayers; ++layer) {
        Component(list, kTypeLayer, Id(1, layer), u"Layer");
        Instance(list, kTypeLayer, Id(2, layer), Id(1, layer), root);
    }
    shape.components += 2 * kLayers;
    shape.sources += kLayers;
    shape.instances += kLayers;

    for (int32_t n = 0; shape.components + 5 <= components; ++n) {
        const CGUID group = Id(3, n), groupInstance = Id(4, n), model = Id(5, n), material = Id(6, n);
        Component(list, kTypeGroup, group, u"Group");
        Instance(list, kTypeGroup, groupInstance, group, Id(2, n % kLayers));

        CCFNode& source = Component(list, kTypeModel, model, u"Model part");
        ModelSettings(source, n);
        Set(source, kCFPropBufferId, CCFValue::NewGuid(Id(9, 0)));
        CCFParamRecord speed;
        speed.m_Name = CCFWideString(u"speed");
        speed.m_FormalName = CCFWideString(u"Speed");
        speed.m_Value.SetFloat(2.5f);
        speed.m_Max = 10;
        source.AddParamRecord(speed);

        CCFNode& paint = Component(list, kTypeMaterial, material, u"Material");
        Set(paint, kCFPropParentId, CCFValue::NewGuid(model));
        Set(paint, 71, CCFValue::NewColor({255, 128, 64, 255}));
        Set(paint, 75, CCFValue::NewColor({255, 255, 255, 255}));
        Set(paint, 72, CCFValue::NewColor({51, 51, 51, 255}));
        Set(paint, 73, CCFValue::NewFloat(0));
        Set(paint, 76, CCFValue::NewFloat(10));
        Set(paint, 77, CCFValue::NewLong(0));

        ModelSettings(Instance(list, kTypeModel, Id(7, n), model, groupInstance), n);
        shape.components += 5;
        shape.sources += 3;
        shape.instances += 2;
    }
    auto mesh = std::make_unique<CCFModelBufferNode>();
    mesh->SetProperty(kCFPropId, CCFValueHolder(Id(9, 0)));
    mesh->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeModel));
    mesh->ResetToPrimitive(kPrimitiveBox, 1, 0);
    tree->AddChild(std::move(mesh));
    return tree;
}

inline std::vector<uint8_t> WriteFile(const CCFNode& root)
{
    CHeapByteBuffer buffer;
    CByteBufferOutputStream out(&buffer);
    WriteMediaFile(root, out, EMediaFileIds::kGuids);
    uint8_t* data = nullptr;
    int32_t size = 0;
    out.GetBuffer(data, size);
    return std::vector<uint8_t>(data, data + size);
}

}  // namespace benchplayer
