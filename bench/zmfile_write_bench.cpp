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

#include "MediaFileTrees.h"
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

constexpr int32_t kPieceBytes = 64 * 1024;

using benchtrees::kFileBytes;
using benchtrees::MakeTree;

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
