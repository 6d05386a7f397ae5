// A builder-made presentation with settings, two components with behaviour
// parameters and one buffer of every kind, for the tree builder's tests and
// the whole-read fuzz seeds.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "foundation/values/ComponentTypes.h"
#include "zmfile/PayloadTestSupport.h"
#include "zmfile/ZmFileBuilder.h"
#include "zmfile/image/ImageBufferPayload.h"
#include "zmfile/payloads/AnimBufferPayload.h"
#include "zmfile/payloads/CFImageBufferNode.h"
#include "zmfile/payloads/CFScriptBufferNode.h"
#include "zmfile/payloads/ModelBufferPayload.h"
#include "zmfile/payloads/ScriptBufferWholePayload.h"
#include "zmfile/payloads/SoundBufferPayload.h"
#include "zmfile/payloads/TextFontBufferPayload.h"

namespace presentationfixture {

using Bytes = std::vector<uint8_t>;
using payloadtest::Written;

// Builds one complete presentation as file bytes, together with the buffer nodes its payloads are
// written from. MakePresentation writes the header, settings, components and then the buffers,
// running each node from a Make function through the matching payload writer. The ids tie the
// records together: a component names its behaviour buffer or another component by GUID, and each
// buffer record carries its own. Because the Make functions are separate, a caller can build the
// same nodes again and compare them with what was read.
inline const CGUID kFirstComponent(1, 0, 0, 1);
inline const CGUID kSecondComponent(1, 0, 0, 2);
inline const CGUID kBehaviorBuffer(2, 0, 0, 1);
inline const CGUID kModelBuffer(2, 0, 0, 2);
inline const CGUID kImageBuffer(2, 0, 0, 3);
inline const CGUID kAnimBuffer(2, 0, 0, 4);
inline const CGUID kSoundBuffer(2, 0, 0, 5);
inline const CGUID kTextBuffer(2, 0, 0, 6);
inline const CGUID kFontBuffer(2, 0, 0, 7);

// Takes over the value and fills the fields set here; the others keep the defaults of
// CCFParamRecord.
inline CCFParamRecord Described(const char16_t* name, std::unique_ptr<CCFValue> value, const char16_t* formal,
                                float max)
{
    CCFParamRecord param;
    param.m_Name = CCFWideString(name);
    param.m_FormalName = CCFWideString(formal);
    param.m_Value.Attach(std::move(value));
    param.m_Max = max;
    param.m_PublishLevel = kPublishAdvanced;
    return param;
}

inline CCFScriptBufferNode MakeBehavior()
{
    CCFScriptBufferNode node;
    node.m_BehaviorName = CCFWideString(u"Spin");
    node.m_ScriptText = CCFWideString(u"function step() {}");
    // The three records must exist before GetParam can hand them out to be filled.
    node.AllocParams(3);
    *node.GetParam(0) = Described(u"speed", CCFValue::NewFloat(1.0f), u"Speed", 10);
    *node.GetParam(1) = Described(u"count", CCFValue::NewLong(1), u"Count", 5);
    *node.GetParam(2) = Described(u"label", CCFValue::NewString(CCFWideString(u"hi")), u"Label", 0);
    return node;
}

inline CCFModelBufferNode MakeModel()
{
    CCFModelBufferNode node;
    node.ResetToPrimitive(kPrimitiveBox, 2, 3);
    return node;
}

inline CCFImageBufferNode MakeImage()
{
    CCFImageBufferNode node;
    node.SetDimensions(2, 1);
    // Two pixels by one row at 4 bytes each, hence exactly 8 bytes.
    node.AdoptPixels({1, 2, 3, 4, 5, 6, 7, 8}, 4);
    node.SetLossless(1);
    return node;
}

inline CCFAnimBufferNode MakeAnim()
{
    CCFAnimBufferNode node;
    node.AllocKeys(2);
    *node.GetKey(0) = {0, 0.0f, 0, 0, 10.0f, 50.0f, 0};
    *node.GetKey(1) = {1000, 5.0f, -1, -1, -1.0f, -1.0f, 0};
    // Runs after both keys are filled in, as it works on the keys already in the node.
    node.DeriveEases();
    return node;
}

inline CCFSoundBufferNode MakeSound()
{
    CCFSoundBufferNode node;
    // GetData is written to directly below, so the 40 bytes have to be allocated first.
    node.Allocate(40);
    for (int32_t i = 0; i < 40; ++i)
        node.GetData()[i] = static_cast<uint8_t>(i);
    return node;
}

inline CCFFontBufferNode MakeFont()
{
    CCFFontBufferNode node;
    node.SetName(CCFWideString(u"Serif"));
    const uint8_t file[] = {9, 8, 7, 6, 5};
    node.SetData(file, 5);
    return node;
}

// A parameter group: name, a typed value (inner kind and its bytes), subtype.
inline void Group(CZmFileBuilder& f, std::u16string_view name, auto&& value, int32_t subtype)
{
    f.Open(4000).Text(4001, name).Open(4003);
    // The callback writes a kind byte and the value's bytes inside the open 4003 record, so Close
    // counts both: "2.5" as UTF-16 gives 1 + 6 = 7 bytes, an int32 gives 1 + 4 = 5.
    value(f);
    f.Close().Long(4005, subtype).Close();
}

inline void Buffer(CZmFileBuilder& f, const CGUID& id, int32_t classCode, const Bytes& payload)
{
    // Id and class code come before the payload, so a reader knows both when it reaches the 3500
    // record. The first Close ends the payload record, the second the buffer.
    f.OpenCounted(2511, 0).GuidId(3009, id).Long(3006, classCode).Open(3500).Bytes(payload).Close().Close();
}

inline Bytes MakePresentation()
{
    CZmFileBuilder f;
    f.Header(1, 6).OpenCounted(2517, 8);
    f.OpenCounted(2507, 0).Text(12000, u"Show").Long(3019, 640).Close();
    f.OpenCounted(2504, 2);
    // Names the behaviour buffer by id long before that buffer's own record appears, so the link
    // can't be resolved at the moment it is read.
    f.OpenCounted(2505, 0).GuidId(3009, kFirstComponent).Long(3006, kTypeBehavior).GuidId(3001, kBehaviorBuffer);
    Group(
        f, u"speed", [](CZmFileBuilder& b) { b.I8(7).Units(u"2.5"); }, 0);
    // Only speed and count get a value here; label, the third parameter of MakeBehavior, has none
    // in either component.
    Group(
        f, u"count", [](CZmFileBuilder& b) { b.I8(5).I32(4); }, 1);
    f.Close();
    // Uses the buffer through the first component, which comes earlier.
    f.OpenCounted(2505, 0).GuidId(3009, kSecondComponent).GuidId(3003, kFirstComponent).Long(3006, kTypeBehavior);
    // Ends the second component and then the 2504 container that holds both.
    f.Close().Close();

    // The behaviour buffer holds a value after its payload; the model buffer
    // a child container before it.
    f.OpenCounted(2511, 0).GuidId(3009, kBehaviorBuffer).Long(3006, kTypeBehavior);
    // Written runs the writer on a separate stream, and the finished bytes are copied in, so the
    // record's length is the payload's real size.
    f.Open(3500).Bytes(Written([](CDataOutputStream& out) { WriteScriptBufferPayload(MakeBehavior(), out); })).Close();
    f.Text(12000, u"after").Close();
    f.OpenCounted(2511, 1).GuidId(3009, kModelBuffer).Long(3006, kTypeModel);
    // The count of 1 given to the model buffer stands for this child container.
    f.OpenCounted(2524, 0).Long(3019, 7).Close();
    f.Open(3500).Bytes(Written([](CDataOutputStream& out) { ModelBufferWriter(MakeModel(), out); })).Close().Close();
    Buffer(f, kImageBuffer, kTypeImage, Written([](CDataOutputStream& out) { ImageBufferWriter(MakeImage(), out); }));
    Buffer(f, kAnimBuffer, kTypeAnimationTrack,
           Written([](CDataOutputStream& out) { AnimBufferWriter(MakeAnim(), out); }));
    Buffer(f, kSoundBuffer, kTypeSound, Written([](CDataOutputStream& out) { SoundBufferWriter(MakeSound(), out); }));
    Buffer(f, kTextBuffer, kTypeText,
           Written([](CDataOutputStream& out) { TextBufferWriter(CCFTextBufferNode(), out); }));
    // The font differs from the other buffers: its container is 2525, its payload record 3501, and
    // it has no class code.
    f.OpenCounted(2525, 0).GuidId(3009, kFontBuffer);
    f.Open(3501).Bytes(Written([](CDataOutputStream& out) { FontBufferWriter(MakeFont(), out); })).Close().Close();
    f.Close();
    return f.Data();
}

}  // namespace presentationfixture
