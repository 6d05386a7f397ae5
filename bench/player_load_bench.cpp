// Opening a writer-made presentation of 10,000 components in a headless
// player, the way a user's open goes (the canonical load on its own thread,
// then the asset activator, the instantiation and the activation on the
// control thread), against loading the same bytes into the canonical-form
// tree alone (the walker and the tree builder).
//
// The player's load crosses threads, so both are timed by the wall clock,
// the best of seven rounds, each a tree load and then a player load (so both
// see the same minutes of a busy machine): from the open to the presentation's load-complete
// report for the player, from the first byte to the tree freed again for the
// tree load, as the media-file load benchmark times its tree load.
//
// Counters: "tree_ms", "player_ms", their ratio "player_x_tree",
// "player_read_ms" (the best player run until the control thread heard that
// the whole file was read; the rest is activation), "activation_cpu_ms" (the
// control thread's own processor time for that rest, best of the runs),
// "first_player_ms" (the first timed open, after the one the memory measure
// made) and "components", what the file holds; the run fails unless the
// loaded presentation holds every source and instance the file describes.
//
// Memory beside the times: what the process holds per component while the
// tree is held and while the presentation is open (after its first frame). "*_rss_bytes_per_component"
// is the resident memory a fresh process (a child forked before the load,
// its heap trimmed) gains, "*_heap_bytes_per_component" the heap in use, both
// against the same process before the load; "player_x_tree_rss" is the goal's
// ratio (at most 2). The resident growth counts the code pages the first open
// of a process touches (the player's code is far larger than the tree
// builder's), a fixed cost however many components the file holds;
// "*_data_bytes_per_component" and "player_x_tree_data" count only the
// memory backed by no file, what the loaded components themselves hold.
// "playing_rss_bytes_per_component" and "playing_x_tree_rss" are the same
// growth once the presentation plays: the second frame starts its scene,
// which makes every live component (and its script object); "start_frame_ms"
// is how long that frame takes (the best of a few opens).
// "*_rss_bytes_per_added_component" and "player_x_tree_rss_added" are
// what a file of twice the components adds to each side's resident growth,
// per component it adds: the code pages, the threads' stacks and the last
// partly used blocks of a first open cost the same at either size and drop
// out.
//
// Closing: the same player destroyed after the open, timed by the wall clock
// from the call to its return (and in processor time, "*_cpu_*"), at 2,500 to
// 40,000 components, each size the best of five. Its baseline is
// the open of the same file: "close_x_open" should stay at most 1, and
// "close_us_per_component" and "open_us_per_component" flat:
// "per_component_x_first" and "open_per_component_x_first" are their ratios
// to the smallest size run before them in the same program (at most 1.3).
// BM_PlayerScaling gives the same two ratios for 2,500 and 40,000 components
// opened and closed in turn ("open_per_component_x_small",
// "close_per_component_x_small", and in processor time), which a busy
// machine disturbs less.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MeasureInChild.h"
#include "PlayerPresentation.h"
#include "ProcessMemory.h"
#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/threads/TimeSource.h"
#include "playback/library/Library.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerHost.h"
#include "playback/player/RenderContext.h"
#include "playback/presentation/PresentationManager.h"
#include "playback/presentation/ScriptManager.h"
#include "playback/vasset/VAssetMediator.h"
#include "render/RecordingRenderContext.h"
#include "zmfile/reader/CFBuilder.h"
#include "zmfile/reader/TagRegistry.h"
#include "zmfile/reader/ZVFileParser.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The calling thread's processor time: the activation runs on the control
// thread, and on a busy machine its own time shows the work alone.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The processor time of every thread of the process: the load thread's and
// the control thread's work, unaffected by waits for a busy machine's cores.
double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What a measure grows by from before `hold` is called to when it calls
// `whileHeld` (from which the held things are still alive).
using CHold = std::function<void(const std::function<void()>& whileHeld)>;

double Growth(double (*measure)(), const CHold& hold)
{
    const double before = measure();
    double held = before;
    hold([&] { held = measure(); });
    return held - before;
}

// The pages of files (the program's code, the libraries') this process has
// mapped now. A forked child starts with none of them mapped (fork copies no
// page-table entries of file mappings), so it would count, as its own growth,
// every page of code it runs that the parent had run before.
std::vector<const char*> MappedFilePages()
{
    std::vector<const char*> pages;
    const long pageSize = sysconf(_SC_PAGESIZE);
    FILE* maps = std::fopen("/proc/self/maps", "r");
    FILE* pagemap = std::fopen("/proc/self/pagemap", "rb");
    char line[512];
    while (maps && pagemap && std::fgets(line, sizeof(line), maps)) {
        unsigned long start = 0, end = 0, inode = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %lu", &start, &end, perms, &inode) != 4 || inode == 0 ||
            perms[0] != 'r')
            continue;
        const unsigned long count = (end - start) / static_cast<unsigned long>(pageSize);
        std::vector<uint64_t> entries(count);
        if (std::fseek(pagemap, static_cast<long>(start / static_cast<unsigned long>(pageSize) * 8), SEEK_SET) != 0 ||
            std::fread(entries.data(), 8, count, pagemap) != count)
            continue;
        for (unsigned long i = 0; i < count; ++i)
            if (entries[i] >> 63 != 0)  // present
                pages.push_back(reinterpret_cast<const char*>(start + i * static_cast<unsigned long>(pageSize)));
    }
    if (pagemap)
        std::fclose(pagemap);
    if (maps)
        std::fclose(maps);
    return pages;
}

// The resident growth in a child forked for it, whose heap first gives back
// what the parent freed and which maps again the file pages the parent had
// mapped, so the measure starts from the parent's state, the same for every
// load. -1 when the child gave no answer.
double ResidentGrowthInChild(const CHold& hold, double (*measure)() = &ResidentBytes)
{
    const std::vector<const char*> filePages = MappedFilePages();
    return MeasureInChild([&hold, measure, &filePages] {
        malloc_trim(0);
        for (const char* page : filePages)
            static_cast<void>(*reinterpret_cast<const volatile char*>(page));
        return Growth(measure, hold);
    });
}

// A stream over its own copy of the bytes; the load deletes it when done.
class COwnedInput : public CByteBufferInputStream {
public:
    explicit COwnedInput(const std::vector<uint8_t>& bytes) : CByteBufferInputStream(&m_Buffer), m_Bytes(bytes)
    {
        SetData(m_Bytes.data(), static_cast<int32_t>(m_Bytes.size()));
    }

private:
    CFixedByteBuffer m_Buffer;
    std::vector<uint8_t> m_Bytes;
};

// No scripting: the load is what is measured.
class CQuietScriptManager : public IScriptManager {
public:
    void InitializeScripting(const CScriptingSetup&) override {}
    void ShutdownScripting() override {}
    void HandleScriptCommand(const CString&, const CString&) override {}
    void CollectGarbage(int32_t) override {}
    CScriptEngine* GetEngine() override { return nullptr; }
};

// Hears the end of the load on the control thread and counts, there, what
// the active presentation holds.
class CLoadHost : public IPlayerHost {
public:
    void OnLoadStatus(int32_t kind, const CString&, int32_t value) override
    {
        if (kind == kLoadProgress && value == 100) {
            std::lock_guard lock(m_Mutex);
            m_Read = Clock::now();
            m_ReadCpu = ThreadSeconds();
        }
        if (kind != kLoadComplete && kind != kLoadFailed)
            return;
        const Clock::time_point end = Clock::now();
        const double endCpu = ThreadSeconds(), endProcessCpu = ProcessSeconds();
        int32_t sources = -1, assets = -1;
        if (CPresentation* presentation = kind == kLoadComplete && m_Player
                                              ? m_Player->GetPresentationManager().GetActivePresentation()
                                              : nullptr) {
            sources = static_cast<int32_t>(presentation->GetLibrary()->GetSourceAssets().size());
            assets = presentation->GetAssetMediator().GetAssetCount();
        }
        {
            std::lock_guard lock(m_Mutex);
            m_End = end;
            m_EndProcessCpu = endProcessCpu;
            m_ActivationCpu = endCpu - m_ReadCpu;
            m_Completed = kind == kLoadComplete;
            m_Sources = sources;
            m_Assets = assets;
            m_Ended = true;
        }
        m_Changed.notify_all();
    }

    void SetPlayer(CPlayer* player) { m_Player = player; }
    // False when the load did not end within the wait.
    bool WaitForEnd()
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(120), [this] { return m_Ended; });
    }

    static constexpr int32_t kLoadProgress = 2;
    static constexpr int32_t kLoadComplete = 3;
    static constexpr int32_t kLoadFailed = 4;

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    CPlayer* m_Player = nullptr;
    bool m_Ended = false;
    bool m_Completed = false;
    Clock::time_point m_End;
    double m_EndProcessCpu = 0;
    // When the control thread heard that the whole file was read.
    Clock::time_point m_Read;
    // The control thread's processor time from there to the end of the load.
    double m_ReadCpu = 0;
    double m_ActivationCpu = 0;
    int32_t m_Sources = -1;
    int32_t m_Assets = -1;
};

struct CPlayerRun {
    double seconds = 0;
    // From the open until the control thread hears the whole file was read.
    double readSeconds = 0;
    double activationCpuSeconds = 0;
    // The second frame, which starts the scene (when frames asks for it).
    double startFrameSeconds = 0;
    // From the call to destroy the player to its return.
    double closeSeconds = 0;
    // The processor time of the process's threads for the open and the close.
    double cpuSeconds = 0;
    double closeCpuSeconds = 0;
    bool completed = false;
    int32_t sources = -1;
    int32_t assets = -1;
};

// The player with its control thread's run call in reach, to wait for a frame.
class CBenchPlayer : public CPlayer {
public:
    using CPlayer::CPlayer;
    using CPlayer::RunOnControlThread;
};

// whileOpen runs after `frames` frames: the first lets go of the finished
// load, the second plays the scene's start and makes every live component.
CPlayerRun LoadIntoPlayer(const std::vector<uint8_t>& file, const std::function<void()>& whileOpen = {},
                          int32_t frames = 1)
{
    CPlayerRun run;
    CManualTimeSource time;
    CLoadHost host;
    CPlayerServiceBundle services;
    services.timeSource = &time;
    services.host = &host;
    services.renderContextFactory = MakeDrawRecordingContext;
    CBenchPlayer player(services);
    if (!player.OnCreate(0, nullptr, nullptr) || !player.GetController())
        return run;
    host.SetPlayer(&player);
    player.GetController()->SetFrameRate(0);
    const CPixelRect view{0, 0, 640, 480};
    player.AttachWindow(1, &view);

    auto stream = std::make_unique<COwnedInput>(file);
    const Clock::time_point start = Clock::now();
    const double startCpu = ProcessSeconds();
    const int32_t id = player.OpenStream(stream.get(), CString(u"file:///bench.zm"), 0);
    if (id != 0)
        static_cast<void>(stream.release());  // the load owns it now
    if (id != 0 && host.WaitForEnd()) {
        std::lock_guard lock(host.m_Mutex);
        run.seconds = Seconds(host.m_End - start);
        run.cpuSeconds = host.m_EndProcessCpu - startCpu;
        run.readSeconds = Seconds(host.m_Read - start);
        run.activationCpuSeconds = host.m_ActivationCpu;
        run.completed = host.m_Completed;
        run.sources = host.m_Sources;
        run.assets = host.m_Assets;
    }
    if (whileOpen) {
        // As a shown presentation holds it: the first frame lets go of the
        // finished load (its tree) and lays the scene out.
        for (int32_t frame = 0; frame < frames; ++frame) {
            const Clock::time_point stepped = Clock::now();
            player.Step();
            player.RunOnControlThread([] {});  // runs after the frame
            if (frame == 1)
                run.startFrameSeconds = Seconds(Clock::now() - stepped);
        }
        whileOpen();
    }
    const Clock::time_point closing = Clock::now();
    const double closingCpu = ProcessSeconds();
    player.Destroy();
    run.closeSeconds = Seconds(Clock::now() - closing);
    run.closeCpuSeconds = ProcessSeconds() - closingCpu;
    return run;
}

std::unique_ptr<CCFNode> LoadTree(const std::vector<uint8_t>& file)
{
    CFixedByteBuffer buffer;
    CByteBufferInputStream source(&buffer);
    source.SetData(const_cast<uint8_t*>(file.data()), static_cast<int32_t>(file.size()));
    CHeapDataInputStream input(&source);
    CTagRegistry tags;
    CFBuilder builder(tags, nullptr);
    ZVFileParser parser;
    parser.ReadHeader(input);
    parser.Parse(input, builder);
    return builder.TakeRoot();
}

// Timed rounds of one tree load and one player load each; each side keeps its best.
constexpr int kLoadRounds = 7;

void BM_PlayerLoad(benchmark::State& state)
{
    benchplayer::CPresentationShape shape;
    const std::vector<uint8_t> file =
        benchplayer::WriteFile(*benchplayer::MakePresentation(static_cast<int32_t>(state.range(0)), shape));
    CScopedScriptManagerFactory scripts([] { return std::make_unique<CQuietScriptManager>(); });

    // Memory first, before any open of this process: the pool keeps what an
    // open took for the next, so a later open would grow it less. A file of
    // twice the components, measured the same way, gives what each added
    // component costs, apart from what a first open costs whatever its size.
    CHold holdTree, holdPlayer, holdPlaying;
    const auto holdsFor = [&holdTree, &holdPlayer, &holdPlaying](const std::vector<uint8_t>& bytes) {
        holdTree = [&bytes](const std::function<void()>& whileHeld) {
            std::unique_ptr<CCFNode> root = LoadTree(bytes);
            benchmark::DoNotOptimize(root.get());
            whileHeld();
        };
        holdPlayer = [&bytes](const std::function<void()>& whileHeld) {
            static_cast<void>(LoadIntoPlayer(bytes, whileHeld));
        };
        holdPlaying = [&bytes](const std::function<void()>& whileHeld) {
            static_cast<void>(LoadIntoPlayer(bytes, whileHeld, 2));
        };
    };
    benchplayer::CPresentationShape doubleShape;
    std::vector<uint8_t> doubleFile =
        benchplayer::WriteFile(*benchplayer::MakePresentation(2 * static_cast<int32_t>(state.range(0)), doubleShape));
    holdsFor(doubleFile);
    const double doubleTreeRss = ResidentGrowthInChild(holdTree), doublePlayerRss = ResidentGrowthInChild(holdPlayer);
    holdsFor(file);
    std::vector<uint8_t>().swap(doubleFile);
    const double components = shape.components, added = doubleShape.components - shape.components;
    const double treeRss = ResidentGrowthInChild(holdTree), playerRss = ResidentGrowthInChild(holdPlayer);
    const double playingRss = ResidentGrowthInChild(holdPlaying);
    const double treeData = ResidentGrowthInChild(holdTree, &AnonymousResidentBytes);
    const double playerData = ResidentGrowthInChild(holdPlayer, &AnonymousResidentBytes);
    const double treeHeap = Growth(&HeapBytesInUse, holdTree), playerHeap = Growth(&HeapBytesInUse, holdPlayer);

    double tree = 1e9, player = 1e9, read = 0, activationCpu = 1e9, firstPlayer = 0;
    for (auto _ : state) {
        // Tree and player loads in turn, so that both sides of the ratio
        // see the same minutes of a shared machine.
        for (int i = 0; i < kLoadRounds; ++i) {
            const Clock::time_point start = Clock::now();
            std::unique_ptr<CCFNode> root = LoadTree(file);
            benchmark::DoNotOptimize(root.get());
            const bool whole =
                root && root->GetChildCount() == 3 && root->GetChild(1)->GetChildCount() == shape.components;
            root.reset();
            const double seconds = Seconds(Clock::now() - start);
            if (!whole) {
                state.SkipWithError("the tree load did not make every component");
                return;
            }
            tree = std::min(tree, seconds);

            const CPlayerRun run = LoadIntoPlayer(file);
            if (!run.completed) {
                state.SkipWithError("the player's load did not complete");
                return;
            }
            // The library holds the sources; the mediator every live instance
            // and nothing else.
            if (run.sources != shape.sources || run.assets != shape.instances) {
                const std::string counts = "sources " + std::to_string(run.sources) + " of " +
                                           std::to_string(shape.sources) + ", instances " + std::to_string(run.assets) +
                                           " of " + std::to_string(shape.instances);
                state.SkipWithError(("the player did not make every component: " + counts).c_str());
                return;
            }
            activationCpu = std::min(activationCpu, run.activationCpuSeconds);
            if (firstPlayer == 0)
                firstPlayer = run.seconds;
            if (run.seconds < player) {
                player = run.seconds;
                read = run.readSeconds;
            }
        }
    }
    // The frame that starts the scene, the best of a few opens.
    double startFrame = 1e9;
    const auto playing = [] {};
    for (int i = 0; i < kLoadRounds; ++i)
        startFrame = std::min(startFrame, LoadIntoPlayer(file, playing, 2).startFrameSeconds);
    state.counters["start_frame_ms"] = startFrame * 1e3;
    state.counters["components"] = shape.components;
    state.counters["file_KiB"] = static_cast<double>(file.size()) / 1024.0;
    state.counters["tree_ms"] = tree * 1e3;
    state.counters["player_ms"] = player * 1e3;
    state.counters["player_x_tree"] = player / tree;
    // The best run split where the file was read: what follows is activation.
    state.counters["player_read_ms"] = read * 1e3;
    state.counters["activation_cpu_ms"] = activationCpu * 1e3;
    // The first timed open (the others reuse what the closes before them gave
    // back).
    state.counters["first_player_ms"] = firstPlayer * 1e3;
    state.counters["tree_rss_bytes_per_component"] = treeRss / components;
    state.counters["player_rss_bytes_per_component"] = playerRss / components;
    state.counters["player_x_tree_rss"] = playerRss / treeRss;
    state.counters["playing_rss_bytes_per_component"] = playingRss / components;
    state.counters["playing_x_tree_rss"] = playingRss / treeRss;
    state.counters["tree_rss_bytes_per_added_component"] = (doubleTreeRss - treeRss) / added;
    state.counters["player_rss_bytes_per_added_component"] = (doublePlayerRss - playerRss) / added;
    state.counters["player_x_tree_rss_added"] = (doublePlayerRss - playerRss) / (doubleTreeRss - treeRss);
    state.counters["tree_data_bytes_per_component"] = treeData / components;
    state.counters["player_data_bytes_per_component"] = playerData / components;
    state.counters["player_x_tree_data"] = playerData / treeData;
    state.counters["tree_heap_bytes_per_component"] = treeHeap / components;
    state.counters["player_heap_bytes_per_component"] = playerHeap / components;
    state.counters["player_x_tree_heap"] = playerHeap / treeHeap;
}

void BM_PlayerClose(benchmark::State& state)
{
    // The per-component costs of the first (smallest) size run.
    static double firstPerComponent = 0, firstOpenPerComponent = 0, firstCpuPerComponent = 0,
                  firstOpenCpuPerComponent = 0;
    benchplayer::CPresentationShape shape;
    const std::vector<uint8_t> file =
        benchplayer::WriteFile(*benchplayer::MakePresentation(static_cast<int32_t>(state.range(0)), shape));
    CScopedScriptManagerFactory scripts([] { return std::make_unique<CQuietScriptManager>(); });

    double open = 1e9, close = 1e9, openCpu = 1e9, closeCpu = 1e9;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            const CPlayerRun run = LoadIntoPlayer(file);
            if (!run.completed || run.sources != shape.sources || run.assets != shape.instances) {
                state.SkipWithError("the player's load did not make every component");
                return;
            }
            open = std::min(open, run.seconds);
            close = std::min(close, run.closeSeconds);
            openCpu = std::min(openCpu, run.cpuSeconds);
            closeCpu = std::min(closeCpu, run.closeCpuSeconds);
        }
    }
    const double perComponent = close * 1e6 / shape.components;
    const double openPerComponent = open * 1e6 / shape.components;
    const double cpuPerComponent = closeCpu * 1e6 / shape.components;
    const double openCpuPerComponent = openCpu * 1e6 / shape.components;
    if (firstPerComponent == 0) {
        firstPerComponent = perComponent;
        firstOpenPerComponent = openPerComponent;
        firstCpuPerComponent = cpuPerComponent;
        firstOpenCpuPerComponent = openCpuPerComponent;
    }
    state.counters["components"] = shape.components;
    state.counters["open_ms"] = open * 1e3;
    state.counters["close_ms"] = close * 1e3;
    state.counters["close_x_open"] = close / open;
    state.counters["close_us_per_component"] = perComponent;
    state.counters["per_component_x_first"] = perComponent / firstPerComponent;
    state.counters["open_us_per_component"] = openPerComponent;
    state.counters["open_per_component_x_first"] = openPerComponent / firstOpenPerComponent;
    // The same in processor time, which a busy machine disturbs less.
    state.counters["close_cpu_us_per_component"] = cpuPerComponent;
    state.counters["cpu_per_component_x_first"] = cpuPerComponent / firstCpuPerComponent;
    state.counters["open_cpu_us_per_component"] = openCpuPerComponent;
    state.counters["open_cpu_per_component_x_first"] = openCpuPerComponent / firstOpenCpuPerComponent;
}

// A player process of its own for one file: it opens and closes the file
// each time it is asked and answers with the run. Its heap keeps its own
// history (as BM_PlayerClose's one size does) while its runs take turns with
// another worker's.
class CPlayerWorker {
public:
    explicit CPlayerWorker(const std::vector<uint8_t>& file)
    {
        int ask[2], answer[2];
        if (pipe(ask) != 0 || pipe(answer) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0) {
            close(ask[1]);
            close(answer[0]);
            char command = 0;
            while (read(ask[0], &command, 1) == 1) {
                const CPlayerRun run = LoadIntoPlayer(file);
                if (write(answer[1], &run, sizeof run) != sizeof run)
                    break;
            }
            _exit(0);
        }
        close(ask[0]);
        close(answer[1]);
        m_Ask = ask[1];
        m_Answer = answer[0];
    }
    CPlayerWorker(const CPlayerWorker&) = delete;
    CPlayerWorker& operator=(const CPlayerWorker&) = delete;
    ~CPlayerWorker()
    {
        if (m_Ask >= 0)
            close(m_Ask);  // the worker's read ends, and so does the worker
        if (m_Answer >= 0)
            close(m_Answer);
        if (m_Pid > 0)
            waitpid(m_Pid, nullptr, 0);
    }
    // An open and close in the worker; not completed when the worker is gone.
    CPlayerRun Run()
    {
        CPlayerRun run;
        const char command = 1;
        if (m_Pid <= 0 || write(m_Ask, &command, 1) != 1 || read(m_Answer, &run, sizeof run) != sizeof run)
            return CPlayerRun();
        return run;
    }

private:
    pid_t m_Pid = -1;
    int m_Ask = -1;
    int m_Answer = -1;
};

// The per-component ratio of the largest size to the smallest as the goal
// states it, with the two sizes opened and closed in turn, round after round,
// each in a worker process of its own, so a busy minute of the machine falls
// on both alike (BM_PlayerClose runs each size in a window of its own, and
// its ratios follow the machine's load between the windows). Each size keeps
// its best of the rounds.
void BM_PlayerScaling(benchmark::State& state)
{
    constexpr int32_t kRounds = 9;
    const int32_t sizes[2] = {static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))};
    benchplayer::CPresentationShape shapes[2];
    std::vector<uint8_t> files[2];
    for (int s = 0; s < 2; ++s)
        files[s] = benchplayer::WriteFile(*benchplayer::MakePresentation(sizes[s], shapes[s]));
    CScopedScriptManagerFactory scripts([] { return std::make_unique<CQuietScriptManager>(); });

    struct CBest {
        double open = 1e9, close = 1e9, openCpu = 1e9, closeCpu = 1e9;
    } best[2];
    for (auto _ : state) {
        CPlayerWorker workers[2] = {CPlayerWorker(files[0]), CPlayerWorker(files[1])};
        for (int round = 0; round < kRounds; ++round) {
            for (int s = 0; s < 2; ++s) {
                const CPlayerRun run = workers[s].Run();
                if (!run.completed || run.sources != shapes[s].sources || run.assets != shapes[s].instances) {
                    state.SkipWithError("the player's load did not make every component");
                    return;
                }
                best[s].open = std::min(best[s].open, run.seconds);
                best[s].close = std::min(best[s].close, run.closeSeconds);
                best[s].openCpu = std::min(best[s].openCpu, run.cpuSeconds);
                best[s].closeCpu = std::min(best[s].closeCpu, run.closeCpuSeconds);
            }
        }
    }
    auto perComponent = [&](double CBest::*field, int s) { return best[s].*field * 1e6 / shapes[s].components; };
    auto ratio = [&](double CBest::*field) { return perComponent(field, 1) / perComponent(field, 0); };
    state.counters["small_components"] = shapes[0].components;
    state.counters["large_components"] = shapes[1].components;
    state.counters["small_open_us_per_component"] = perComponent(&CBest::open, 0);
    state.counters["large_open_us_per_component"] = perComponent(&CBest::open, 1);
    state.counters["small_close_us_per_component"] = perComponent(&CBest::close, 0);
    state.counters["large_close_us_per_component"] = perComponent(&CBest::close, 1);
    state.counters["open_per_component_x_small"] = ratio(&CBest::open);
    state.counters["close_per_component_x_small"] = ratio(&CBest::close);
    state.counters["open_cpu_per_component_x_small"] = ratio(&CBest::openCpu);
    state.counters["close_cpu_per_component_x_small"] = ratio(&CBest::closeCpu);
}

}  // namespace

BENCHMARK(BM_PlayerLoad)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlayerClose)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
// Last: its large files leave the parent's heap in a state of their own, and
// the memory measure above wants the process as it started.
BENCHMARK(BM_PlayerScaling)->Args({2500, 40000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
