// Presentation-shaped canonical-form trees of about 50 MiB for the media-file
// benchmarks: components with about twenty properties, a described parameter
// and a material child, then sound buffers of incompressible bytes that fill
// the file. components > 0 makes that many components; 0 makes components
// only, until the file is full.
#pragma once

#include <algorithm>
#include <memory>

#include "foundation/bytes/BufferStream.h"
#include "foundation/values/ComponentTypes.h"
#include "zmfile/payloads/CFSoundBufferNode.h"
#include "zmfile/writer/MediaFileSave.h"

namespace benchtrees {

// The size MakeTree aims at, 52,428,800 bytes. It is reached by adding up estimates, not by
// writing the tree, so the finished file comes out near it rather than exactly on it.
constexpr size_t kFileBytes = 50u << 20;

// Ids depend on the number alone, so nodes can refer to each other before the target exists:
// buffers count from 50, components from 100, materials from 90000.
inline CGUID Id(uint32_t n)
{
    return CGUID(n, 0x5A5A, 0x1234, 0x77);
}

inline void Set(CCFNode& node, int32_t id, std::unique_ptr<CCFValue> value)
{
    node.SetProperty(id, CCFValueHolder(std::move(value)));
}

// Only the ids, property 24 and the x of property 29 change with n. MakeTree relies on this
// likeness when it counts each component at the size measured for number 0.
inline std::unique_ptr<CCFNode> MakeComponent(int32_t n)
{
    auto node = std::make_unique<CCFNode>(kCFNodeComponent);
    Set(*node, kCFPropId, CCFValue::NewGuid(Id(100 + n)));
    Set(*node, kCFPropParentId, CCFValue::NewGuid(Id(3)));
    Set(*node, kCFPropClassCode, CCFValue::NewLong(kTypeModel));
    // Components share forty buffer ids in turn: n = 41 gives Id(51), which MakeTree hands to its
    // second sound buffer (b = 1).
    Set(*node, kCFPropBufferId, CCFValue::NewGuid(Id(50 + n % 40)));
    Set(*node, 23, CCFValue::NewString(CCFWideString(u"Model part")));
    Set(*node, 25, CCFValue::NewBool(1));
    Set(*node, 24, CCFValue::NewLong(n));
    Set(*node, 26, CCFValue::NewBool(0));
    Set(*node, 18, CCFValue::NewLong(0));
    Set(*node, 19, CCFValue::NewLong(10000));
    Set(*node, 29, CCFValue::NewVector3(CVector3(1.0f * n, 2, 3)));
    Set(*node, 30, CCFValue::NewRotation(CRotation(0, 1.5f, 0)));
    Set(*node, 31, CCFValue::NewVector3(CVector3(1, 1, 1)));
    Set(*node, 32, CCFValue::NewVector3(CVector3(0, 0, 0)));
    Set(*node, 35, CCFValue::NewBool(1));
    Set(*node, 142, CCFValue::NewFloat(100));
    Set(*node, 37, CCFValue::NewFloat(10));
    Set(*node, 38, CCFValue::NewFloat(1000));
    CCFParamRecord speed;
    speed.m_Name = CCFWideString(u"speed");
    speed.m_FormalName = CCFWideString(u"Speed");
    speed.m_Value.SetFloat(2.5f);
    speed.m_Max = 10;
    node->AddParamRecord(speed);

    auto material = std::make_unique<CCFNode>(kCFNodeComponent);
    Set(*material, kCFPropId, CCFValue::NewGuid(Id(90000 + n)));
    Set(*material, kCFPropClassCode, CCFValue::NewLong(kTypeMaterial));
    Set(*material, 23, CCFValue::NewString(CCFWideString(u"Material")));
    Set(*material, 71, CCFValue::NewColor({255, 128, 64, 255}));
    Set(*material, 75, CCFValue::NewColor({255, 255, 255, 255}));
    Set(*material, 72, CCFValue::NewColor({51, 51, 51, 255}));
    Set(*material, 73, CCFValue::NewFloat(0));
    Set(*material, 76, CCFValue::NewFloat(10));
    Set(*material, 77, CCFValue::NewLong(0));
    node->AddChild(std::move(material));
    return node;
}

// Writes the tree to memory and takes the end position as its length. The ids go out as kNumbers,
// so sizes reckoned from this hold for files saved in that mode.
inline size_t WrittenSize(const CCFNode& root)
{
    CHeapByteBuffer buffer;
    CByteBufferOutputStream out(&buffer);
    WriteMediaFile(root, out, EMediaFileIds::kNumbers);
    return static_cast<size_t>(out.Tell());
}

// Bytes that do not compress, so that a payload keeps its size in the file.
inline void FillIncompressible(uint8_t* data, size_t size, uint32_t seed)
{
    // The + 1 gives seed 0 a nonzero state; an xorshift state of zero would stay zero and fill the
    // payload with zeros. Seed 0 starts from x = 1 and its first byte is 0x21. Equal seeds repeat
    // the same bytes, so runs can be compared.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = static_cast<uint8_t>(x);
    }
}

inline std::unique_ptr<CCFNode> MakeTree(int32_t components)
{
    // What one component adds to the file.
    const size_t kComponentBytes = WrittenSize(*MakeComponent(0)) - 46;
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    auto settings = std::make_unique<CCFNode>(kCFNodePresentationSettings);
    Set(*settings, 5, CCFValue::NewString(CCFWideString(u"Bench")));
    Set(*settings, 7, CCFValue::NewLong(640));
    root->AddChild(std::move(settings));
    auto list = std::make_unique<CCFNode>(kCFNodeComponentList);
    int32_t n = 0;
    // With components at 0 the loop ends once the estimate reaches kFileBytes, which leaves the
    // buffer loop below nothing to add.
    for (size_t size = 0; components > 0 ? n < components : size < kFileBytes; size += kComponentBytes)
        list->AddChild(MakeComponent(n++));
    root->AddChild(std::move(list));
    const size_t sizes[] = {16 << 10, 200 << 10, 1 << 20, 3 << 20, 48 << 10};
    size_t size = static_cast<size_t>(n) * kComponentBytes;
    // The margin of 200 keeps the unsigned subtraction below from wrapping: at least 201 bytes are
    // left here, so a payload has at least 51. A payload cut to fit leaves 150 - 60 = 90 bytes by
    // this count, which ends the loop.
    for (int32_t b = 0; size + 200 < kFileBytes; ++b) {
        auto buffer = std::make_unique<CCFSoundBufferNode>();
        Set(*buffer, kCFPropId, CCFValue::NewGuid(Id(50 + b)));
        Set(*buffer, kCFPropClassCode, CCFValue::NewLong(kTypeSound));
        size_t payload = std::min(sizes[b % 5], kFileBytes - size - 150);
        buffer->Allocate(static_cast<int32_t>(payload));
        // The buffer's number is the seed, so no two neighbouring payloads repeat each other's
        // bytes.
        FillIncompressible(buffer->GetData(), payload, static_cast<uint32_t>(b));
        root->AddChild(std::move(buffer));
        size += payload + 60;
    }
    return root;
}

}  // namespace benchtrees
