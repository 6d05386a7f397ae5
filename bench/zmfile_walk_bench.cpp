// Walking a 50 MiB builder-made media file with a callback that only counts,
// against a plain read of the same bytes from memory (64 KiB reads through a
// memory stream). The "ratio" counter is the walk's best time over the plain
// read's best time.
//
// The files are shaped like presentations: components with their property
// records (ids, name, transform, flags, a parameter group and a material with
// its colours, about 500 bytes and 40 records each), then shared buffers
// whose payloads fill the file to 50 MiB. The argument is the number of
// components: 1000 is a large presentation, 4000 a crowded one; 0 makes a
// file of components only (about 100000), the walker's worst case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/values/GuidGenerator.h"
#include "zmfile/ZmFileBuilder.h"
#include "zmfile/reader/ZVFileParser.h"

namespace {

constexpr size_t kFileBytes = 50u << 20;
constexpr int32_t kPieceBytes = 64 * 1024;

void AddComponent(CZmFileBuilder& f, int32_t n)
{
    f.OpenCounted(2505, 1).NumberId(3009, 100 + n).NumberId(3005, 3).Long(3006, 0x3000008).Text(4500, u"Model part");
    f.Bool(4506, -1).Long(4508, n).Bool(4501, 0).Long(3007, 0).Long(3008, 10000).NumberId(3001, 50 + n % 40);
    f.Vector3(5001, 1.0f * n, 2, 3).Vector3(5002, 0, 90, 0).Vector3(5003, 1, 1, 1).Vector3(5004, 0, 0, 0);
    f.Vector3(5007, 0, 0, 0).Vector3(5008, 0, 0, 0).Bool(5006, -1).Float(7000, 100).Bool(7005, 0);
    f.Float(7006, 10).Float(7007, 1000);
    f.Open(4000).Text(4001, u"speed").Open(4003).I8(4).F32(2.5f).Close().Long(4005, 0).Close();
    f.OpenCounted(2505, 0).NumberId(3009, 90000 + n).Long(3006, 0x1000008).Text(4500, u"Material");
    f.Color(9000, 1, 0.5f, 0.25f, 1).Color(9001, 1, 1, 1, 1).Color(9002, 0.2f, 0.2f, 0.2f, 1).Float(9003, 0);
    f.Bool(9004, 0).Float(9005, 10).Float(9006, 100).Long(9007, 0).Long(9008, 1).Long(9010, 3);
    f.Close().Close();
}

void AddBuffer(CZmFileBuilder& f, int32_t n, size_t payload)
{
    f.OpenCounted(2511, 0).NumberId(3009, 50 + n).Long(3006, 0x1000020);
    f.Open(3500).BufferHeader(16, 2).Fill(payload, static_cast<uint8_t>(n)).Close().Close();
}

std::vector<uint8_t> MakeFile(int32_t components)
{
    CZmFileBuilder f;
    f.Header().OpenCounted(2517, 3).OpenCounted(2507, 0).Text(12000, u"Bench").Long(3019, 640).Close();
    f.OpenCounted(2504, 0);
    int32_t n = 0;
    while (components > 0 ? n < components : f.Size() < kFileBytes)
        AddComponent(f, n++);
    f.Close();
    const size_t sizes[] = {16 << 10, 200 << 10, 1 << 20, 3 << 20, 48 << 10};
    for (int32_t b = 0; f.Size() + 200 < kFileBytes; ++b)
        AddBuffer(f, b, std::min(sizes[b % 5], kFileBytes - f.Size() - 150));
    f.Close();
    return f.Data();
}

class CCountingCallback : public IParseCallback {
public:
    void Progress(int32_t, int32_t) override { ++progress; }
    void BeginContainer(uint16_t, int32_t) override { ++containers; }
    void EndContainer(uint16_t) override {}
    void OnValue(uint16_t, CCFValueHolder&) override { ++values; }
    void OnParamRecord(CCFParamRecord&) override { ++values; }
    void OnBufferPayload(CDataInputStream& stream, int32_t length) override { Consume(stream, length); }
    void OnFontPayload(CDataInputStream& stream, int32_t length) override { Consume(stream, length); }
    int32_t OnComplete() override { return 0; }
    void OnAbort() override {}

    int64_t progress = 0;
    int64_t containers = 0;
    int64_t values = 0;
    int64_t payloadBytes = 0;

private:
    void Consume(CDataInputStream& stream, int32_t length)
    {
        for (int32_t left = length; left > 0; left -= kPieceBytes)
            stream.ReadExact(m_Piece.data(), std::min(left, kPieceBytes));
        payloadBytes += length;
    }
    std::vector<uint8_t> m_Piece = std::vector<uint8_t>(kPieceBytes);
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The baseline: the same bytes read from memory through a stream, in pieces.
double PlainRead(std::vector<uint8_t>& bytes, std::vector<uint8_t>& piece)
{
    auto start = std::chrono::steady_clock::now();
    CFixedByteBuffer buffer;
    CByteBufferInputStream in(&buffer);
    in.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    while (in.Read(piece.data(), kPieceBytes) > 0)
        benchmark::DoNotOptimize(piece.data());
    benchmark::ClobberMemory();
    return Seconds(std::chrono::steady_clock::now() - start);
}

void BM_PlainRead(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MakeFile(1000);
    std::vector<uint8_t> piece(kPieceBytes);
    for (auto _ : state)
        PlainRead(bytes, piece);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_Walk(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MakeFile(static_cast<int32_t>(state.range(0)));
    std::vector<uint8_t> piece(kPieceBytes);
    double plain = 1e9;
    for (int i = 0; i < 10; ++i)
        plain = std::min(plain, PlainRead(bytes, piece));
    double best = 1e9;
    CCountingCallback callback;
    // Object numbers become GUIDs; the system's generator asks the kernel for
    // randomness each time, which is not the walker's work.
    CSequentialGuidGenerator generator;
    CScopedGuidGenerator installed(generator);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CFixedByteBuffer buffer;
        CByteBufferInputStream source(&buffer);
        source.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
        CDataInputStream stream(&source);
        ZVFileParser parser;
        parser.ReadHeader(stream);
        parser.Parse(stream, callback);
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    state.counters["ratio"] = best / plain;
    state.counters["values"] = static_cast<double>(callback.values / state.iterations());
    state.counters["payload_MiB"] = static_cast<double>(callback.payloadBytes / state.iterations()) / (1 << 20);
    state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Arg(1000)->Arg(4000)->Arg(0)->Unit(benchmark::kMillisecond);
