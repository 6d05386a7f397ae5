// Writing a 50 MiB canonical-form tree as a media file in memory, and writing
// then reading it back into a tree, against writing the same bytes with a
// plain stream (64 KiB writes into a memory stream). The "ratio" counters are
// each best time over the plain write's best time.
//
// The tree is shaped like a presentation: components with about twenty
// properties, a described parameter and a material child, then sound buffers
// of incompressible bytes that fill the file to 50 MiB. The argument is the
// number of components: 1000 is a large presentation, 4000 a crowded one, 0 a
// tree of components only (about 100000), the record writer's worst case.
// Every payload writer compresses, so where payloads fill the file, zlib's
// time is most of the save.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/values/ComponentTypes.h"
#include "foundation/values/GuidGenerator.h"
#include "zmfile/payloads/CFSoundBufferNode.h"
#include "zmfile/reader/CFBuilder.h"
#include "zmfile/reader/TagRegistry.h"
#include "zmfile/reader/ZVFileParser.h"
#include "zmfile/writer/MediaFileSave.h"

namespace {

constexpr size_t kFileBytes = 50u << 20;
constexpr int32_t kPieceBytes = 64 * 1024;

CGUID Id(uint32_t n)
{
    return CGUID(n, 0x5A5A, 0x1234, 0x77);
}

void Set(CCFNode& node, int32_t id, std::unique_ptr<CCFValue> value)
{
    node.SetProperty(id, CCFValueHolder(std::move(value)));
}

std::unique_ptr<CCFNode> MakeComponent(int32_t n)
{
    auto node = std::make_unique<CCFNode>(kCFNodeComponent);
    Set(*node, kCFPropId, CCFValue::NewGuid(Id(100 + n)));
    Set(*node, kCFPropParentId, CCFValue::NewGuid(Id(3)));
    Set(*node, kCFPropClassCode, CCFValue::NewLong(kTypeModel));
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

size_t WrittenSize(const CCFNode& root)
{
    CHeapByteBuffer buffer;
    CByteBufferOutputStream out(&buffer);
    WriteMediaFile(root, out, EMediaFileIds::kNumbers);
    return static_cast<size_t>(out.Tell());
}

// Bytes that do not compress, so that a payload keeps its size in the file.
void FillIncompressible(uint8_t* data, size_t size, uint32_t seed)
{
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = static_cast<uint8_t>(x);
    }
}

std::unique_ptr<CCFNode> MakeTree(int32_t components)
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
    for (size_t size = 0; components > 0 ? n < components : size < kFileBytes; size += kComponentBytes)
        list->AddChild(MakeComponent(n++));
    root->AddChild(std::move(list));
    const size_t sizes[] = {16 << 10, 200 << 10, 1 << 20, 3 << 20, 48 << 10};
    size_t size = static_cast<size_t>(n) * kComponentBytes;
    for (int32_t b = 0; size + 200 < kFileBytes; ++b) {
        auto buffer = std::make_unique<CCFSoundBufferNode>();
        Set(*buffer, kCFPropId, CCFValue::NewGuid(Id(50 + b)));
        Set(*buffer, kCFPropClassCode, CCFValue::NewLong(kTypeSound));
        size_t payload = std::min(sizes[b % 5], kFileBytes - size - 150);
        buffer->Allocate(static_cast<int32_t>(payload));
        FillIncompressible(buffer->GetData(), payload, static_cast<uint32_t>(b));
        root->AddChild(std::move(buffer));
        size += payload + 60;
    }
    return root;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A memory stream that keeps its block between runs, so that no run pays
// for growing it or for the first touch of its pages.
struct CMemoryOut {
    explicit CMemoryOut(int32_t capacity) { stream.Reserve(capacity); }
    CSeekableOutputStream& Restarted()
    {
        stream.Seek(kSeekBegin, 0);
        return stream;
    }
    const uint8_t* Data()
    {
        uint8_t* data = nullptr;
        int32_t size = 0;
        stream.GetBuffer(data, size);
        return data;
    }
    int32_t Size() { return stream.Tell(); }

    CHeapByteBuffer buffer;
    CByteBufferOutputStream stream{&buffer};
};

double Write(const CCFNode& root, CMemoryOut& out)
{
    auto start = std::chrono::steady_clock::now();
    WriteMediaFile(root, out.Restarted(), EMediaFileIds::kNumbers);
    benchmark::ClobberMemory();
    return Seconds(std::chrono::steady_clock::now() - start);
}

double Read(CMemoryOut& written)
{
    auto start = std::chrono::steady_clock::now();
    CFixedByteBuffer buffer;
    CByteBufferInputStream source(&buffer);
    source.SetData(const_cast<uint8_t*>(written.Data()), written.Size());
    CDataInputStream stream(&source);
    CTagRegistry tags;
    CFBuilder builder(tags, nullptr);
    ZVFileParser parser;
    parser.ReadHeader(stream);
    parser.Parse(stream, builder);
    std::unique_ptr<CCFNode> root = builder.TakeRoot();
    benchmark::DoNotOptimize(root.get());
    return Seconds(std::chrono::steady_clock::now() - start);
}

// The baseline: the bytes of the written file, written again in pieces.
double PlainWrite(CMemoryOut& from, CMemoryOut& to)
{
    auto start = std::chrono::steady_clock::now();
    const uint8_t* data = from.Data();
    const int32_t size = from.Size();
    CSeekableOutputStream& out = to.Restarted();
    for (int32_t at = 0; at < size; at += kPieceBytes)
        out.Write(data + at, std::min(kPieceBytes, size - at));
    benchmark::ClobberMemory();
    return Seconds(std::chrono::steady_clock::now() - start);
}

void BM_WriteThenRead(benchmark::State& state)
{
    std::unique_ptr<CCFNode> tree = MakeTree(static_cast<int32_t>(state.range(0)));
    // Object numbers read back become GUIDs; the system's generator asks the
    // kernel for randomness each time, which is not the reader's work.
    CSequentialGuidGenerator generator;
    CScopedGuidGenerator installed(generator);

    constexpr int32_t kRoom = static_cast<int32_t>(kFileBytes + (4u << 20));
    CMemoryOut written(kRoom);
    CMemoryOut plainCopy(kRoom);
    Write(*tree, written);
    PlainWrite(written, plainCopy);

    double plain = 1e9;
    double bestWrite = 1e9;
    double bestBoth = 1e9;
    for (auto _ : state) {
        double write = Write(*tree, written);
        double read = Read(written);
        bestWrite = std::min(bestWrite, write);
        bestBoth = std::min(bestBoth, write + read);
        for (int i = 0; i < 3; ++i)
            plain = std::min(plain, PlainWrite(written, plainCopy));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(written.Size()));
    state.counters["file_MiB"] = static_cast<double>(written.Size()) / (1 << 20);
    state.counters["write_ratio"] = bestWrite / plain;
    state.counters["write_read_ratio"] = bestBoth / plain;
    state.counters["plain_ms"] = plain * 1e3;
}

}  // namespace

BENCHMARK(BM_WriteThenRead)->Arg(1000)->Arg(4000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
