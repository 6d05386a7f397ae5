// Loading a 50 MiB writer-made media file from memory, in four steps measured
// in one run: a plain read of the bytes (64 KiB reads through a memory
// stream), a scan that only steps over the record headers with a tag-kind
// table (the floor for any walker), the walk with a callback that only
// counts, and the walk building the canonical-form tree, timed until the
// tree is freed again (as the player load benchmark times its tree load).
//
// Counters: each step's best processor time ("*_ms"), the walk and the scan against the
// plain read ("walk_x_read", "scan_x_read"), the tree load against the walk
// ("tree_x_walk"), and the tree's peak heap use, counted by an allocation
// hook in a build of its own, per byte of the file ("tree_peak_x_file").
//
// Cases (the argument): 0 is a file of components only (about 100000, the
// walker's worst case), 1000 a large presentation, 4000 a crowded one, and 10
// a payload-heavy file of a few components and large buffers.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "MediaFileTrees.h"
#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/values/GuidGenerator.h"
#include "zmfile/reader/CFBuilder.h"
#include "zmfile/reader/MediaFileTags.h"
#include "zmfile/reader/TagRegistry.h"
#include "zmfile/reader/ZVFileParser.h"
#include "zmfile/writer/MediaFileSave.h"

// The allocation hook: live heap bytes and their peak since the last reset.
namespace {

std::atomic<int64_t> g_Live{0};
std::atomic<int64_t> g_Peak{0};
// Counting costs about as much as the allocation itself: it is on only for
// the run that measures memory, so that the timed runs pay nothing for it.
std::atomic<bool> g_Counting{false};

void* Counted(void* block)
{
    if (!block)
        throw std::bad_alloc();
    if (!g_Counting.load(std::memory_order_relaxed))
        return block;
    int64_t live = g_Live.fetch_add(static_cast<int64_t>(malloc_usable_size(block))) +
                   static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = g_Peak.load(std::memory_order_relaxed);
    while (live > peak && !g_Peak.compare_exchange_weak(peak, live)) {
    }
    return block;
}

void Uncounted(void* block)
{
    if (block && g_Counting.load(std::memory_order_relaxed))
        g_Live.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
    std::free(block);
}

}  // namespace

void* operator new(size_t size)
{
    return Counted(std::malloc(size ? size : 1));
}
void* operator new[](size_t size)
{
    return Counted(std::malloc(size ? size : 1));
}
void* operator new(size_t size, std::align_val_t align)
{
    size_t a = static_cast<size_t>(align);
    return Counted(std::aligned_alloc(a, (size + a - 1) / a * a));
}
void* operator new[](size_t size, std::align_val_t align)
{
    return operator new(size, align);
}
void operator delete(void* block) noexcept
{
    Uncounted(block);
}
void operator delete[](void* block) noexcept
{
    Uncounted(block);
}
void operator delete(void* block, size_t) noexcept
{
    Uncounted(block);
}
void operator delete[](void* block, size_t) noexcept
{
    Uncounted(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    Uncounted(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    Uncounted(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept
{
    Uncounted(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept
{
    Uncounted(block);
}

namespace {

constexpr int32_t kPieceBytes = 64 * 1024;

std::vector<uint8_t> MakeFile(int32_t components)
{
    std::unique_ptr<CCFNode> tree = benchtrees::MakeTree(components);
    CHeapByteBuffer buffer;
    CByteBufferOutputStream out(&buffer);
    WriteMediaFile(*tree, out, EMediaFileIds::kNumbers);
    uint8_t* data = nullptr;
    int32_t size = 0;
    out.GetBuffer(data, size);
    return std::vector<uint8_t>(data, data + size);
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

private:
    void Consume(CDataInputStream& stream, int32_t length)
    {
        for (int32_t left = length; left > 0; left -= kPieceBytes)
            stream.ReadExact(m_Piece.data(), std::min(left, kPieceBytes));
    }
    std::vector<uint8_t> m_Piece = std::vector<uint8_t>(kPieceBytes);
};

// The thread's own processor time: on a shared machine, wall time mostly
// measures the other processes.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Run>
double BestSeconds(int runs, Run&& run)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double start = ThreadSeconds();
        run();
        benchmark::ClobberMemory();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

struct CMemorySource {
    explicit CMemorySource(std::vector<uint8_t>& bytes)
    {
        source.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    CFixedByteBuffer buffer;
    CByteBufferInputStream source{&buffer};
    CDataInputStream stream{&source};
};

void PlainRead(std::vector<uint8_t>& bytes, std::vector<uint8_t>& piece)
{
    CMemorySource in(bytes);
    while (in.source.Read(piece.data(), kPieceBytes) > 0)
        benchmark::DoNotOptimize(piece.data());
}

// Steps from record header to record header: containers are entered, every
// other record is passed over by its length.
int64_t HeaderScan(const std::vector<uint8_t>& bytes, size_t bodyStart, const std::vector<uint8_t>& kinds)
{
    auto load16 = [](const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); };
    auto load32 = [](const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24); };
    const uint8_t* p = bytes.data() + bodyStart;
    const uint8_t* end = bytes.data() + bytes.size();
    int64_t records = 0;
    while (end - p >= 6) {
        const uint8_t kind = kinds[load16(p)];
        const uint32_t length = load32(p + 2);
        p += 6;
        if (kind == kKindCountedContainer)
            p += 4;
        else if (kind != kKindContainer)
            p += std::min<size_t>(length, static_cast<size_t>(end - p));
        ++records;
    }
    return records;
}

void BM_Load(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MakeFile(static_cast<int32_t>(state.range(0)));
    std::vector<uint8_t> piece(kPieceBytes);
    std::vector<uint8_t> kinds(65536);
    for (uint32_t tag = 0; tag < kinds.size(); ++tag)
        kinds[tag] = static_cast<uint8_t>(GetTagKind(static_cast<uint16_t>(tag)));
    size_t bodyStart = 0;
    {
        CMemorySource in(bytes);
        ZVFileParser().ReadHeader(in.stream);
        bodyStart = static_cast<size_t>(in.source.Tell());
    }
    // Object numbers become GUIDs; the system's generator asks the kernel for
    // randomness each time, which is not the walker's work.
    CSequentialGuidGenerator generator;
    CScopedGuidGenerator installed(generator);
    CTagRegistry tags;

    double plain = 0, scan = 0, walk = 0, tree = 0;
    int64_t records = 0, values = 0, peak = 0;
    for (auto _ : state) {
        plain = BestSeconds(10, [&] { PlainRead(bytes, piece); });
        scan = BestSeconds(10, [&] { records = HeaderScan(bytes, bodyStart, kinds); });
        walk = BestSeconds(5, [&] {
            CMemorySource in(bytes);
            CCountingCallback callback;
            ZVFileParser parser;
            parser.ReadHeader(in.stream);
            parser.Parse(in.stream, callback);
            values = callback.values;
        });
        auto buildTree = [&] {
            CMemorySource in(bytes);
            CFBuilder builder(tags, nullptr);
            ZVFileParser parser;
            parser.ReadHeader(in.stream);
            parser.Parse(in.stream, builder);
            std::unique_ptr<CCFNode> root = builder.TakeRoot();
            benchmark::DoNotOptimize(root.get());
        };
        tree = BestSeconds(3, buildTree);
        // One more build, counted, for the peak.
        g_Counting = true;
        const int64_t before = g_Live.load();
        g_Peak.store(before);
        buildTree();
        peak = g_Peak.load() - before;
        g_Counting = false;
    }
    const double fileBytes = static_cast<double>(bytes.size());
    state.counters["file_MiB"] = fileBytes / (1 << 20);
    state.counters["records"] = static_cast<double>(records);
    state.counters["values"] = static_cast<double>(values);
    state.counters["read_ms"] = plain * 1e3;
    state.counters["scan_ms"] = scan * 1e3;
    state.counters["walk_ms"] = walk * 1e3;
    state.counters["tree_ms"] = tree * 1e3;
    state.counters["scan_x_read"] = scan / plain;
    state.counters["walk_x_read"] = walk / plain;
    state.counters["tree_x_walk"] = tree / walk;
    state.counters["tree_peak_x_file"] = static_cast<double>(peak) / fileBytes;
}

}  // namespace

BENCHMARK(BM_Load)->Arg(0)->Arg(1000)->Arg(4000)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
