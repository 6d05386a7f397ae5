// From exec to the first frame on screen: the real player started again and
// again on an X server of its own (Xvfb), the screen read every 2 ms until
// the built-in presentation's background shows. Two cases: the built-in
// presentation, and a 1 MB presentation given on the command line (the
// built-in scene with enough further groups, each holding a model with the
// emblem's mesh, to make the file 1 MB).
//
// Counters (each the median of the starts, in ms from the exec): "seen_ms"
// when the frame was on screen (goals: 200 ms built in, 250 ms with the
// file), and the player's own marks of its phases (ZM_STARTUP_MARKS):
// "main_ms" when main() began (library loading and static set-up before it),
// "window_ms" the frame window shown, "view_ms" the player's view made,
// "script_ms" the script engine ready, "loaded_ms" the presentation loaded,
// "frame_ms" the first frame drawn (the built-in's, also when a file is
// given; the software rasteriser draws the first frames while the view's GL
// window waits), "gl_ms" the GL context made (the GL driver loaded after the
// first frame), "open_ms" the control thread took the file's open, "opened_ms" the
// open returned (a file opened synchronously: loaded); "rss_MiB" the player's resident memory
// when the frame showed and "rss_later_MiB" two seconds later. One start
// before the measured ones lets the program settle its first-run files.
// ZM_STARTUP_RUNS sets the number of measured starts (7); ZM_STARTUP_PLAYER
// names another build of the program to start (to compare two builds). The
// session bus of the benchmark's own environment, when it has one, is the
// player's too (run it under dbus-run-session to give it one): without one
// the D-Bus library tries to launch a bus at every start, which a desktop
// session never does.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BuiltInScene.h"
#include "PlayerPresentation.h"
#include "foundation/values/ComponentTypes.h"
#include "zmfile/cf/CFValue.h"
#include "zmfile/cf/PropertyIdMap.h"

extern char** environ;

namespace {

// The run-time id of a scene's background colour.
constexpr int32_t kBackgroundColorProperty = 44;

using Clock = std::chrono::steady_clock;

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A folder of its own for the run's settings, marks and files.
std::string MakeFolder()
{
    char name[] = "/tmp/zm-startup-XXXXXX";
    const char* made = mkdtemp(name);
    return made != nullptr ? made : "";
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int keepFd = -1)
{
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepFd)
                close(fd);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// An X server of our own, so that nothing else is on the screen.
class CXServer {
public:
    CXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_Pid = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                       "-nolisten", "tcp", "-noreset"},
                      {"PATH=/usr/bin:/bin"}, fds[1]);
        close(fds[1]);
        char number[32] = {};
        size_t got = 0;
        while (got < sizeof(number) - 1) {
            const ssize_t n = read(fds[0], number + got, 1);
            if (n <= 0 || number[got] == '\n')
                break;
            ++got;
        }
        close(fds[0]);
        if (got > 0)
            m_Display = ":" + std::string(number, got);
    }
    ~CXServer() { Stop(m_Pid); }
    CXServer(const CXServer&) = delete;
    CXServer& operator=(const CXServer&) = delete;

    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

// Reads the whole screen through shared memory and counts the pixels of one
// colour.
class CScreenReader {
public:
    explicit CScreenReader(const std::string& display)
    {
        m_Display = XOpenDisplay(display.c_str());
        if (m_Display == nullptr || !XShmQueryExtension(m_Display))
            return;
        const int screen = DefaultScreen(m_Display);
        m_Root = RootWindow(m_Display, screen);
        m_Image = XShmCreateImage(m_Display, DefaultVisual(m_Display, screen), DefaultDepth(m_Display, screen), ZPixmap,
                                  nullptr, &m_Shm, DisplayWidth(m_Display, screen), DisplayHeight(m_Display, screen));
        if (m_Image == nullptr)
            return;
        m_Shm.shmid =
            shmget(IPC_PRIVATE, static_cast<size_t>(m_Image->bytes_per_line) * m_Image->height, IPC_CREAT | 0600);
        m_Shm.shmaddr = m_Image->data = static_cast<char*>(shmat(m_Shm.shmid, nullptr, 0));
        m_Shm.readOnly = False;
        m_Ready = XShmAttach(m_Display, &m_Shm) != 0;
        XSync(m_Display, False);
        shmctl(m_Shm.shmid, IPC_RMID, nullptr);
    }

    ~CScreenReader()
    {
        if (m_Ready)
            XShmDetach(m_Display, &m_Shm);
        if (m_Image != nullptr) {
            shmdt(m_Shm.shmaddr);
            m_Image->data = nullptr;
            XDestroyImage(m_Image);
        }
        if (m_Display != nullptr)
            XCloseDisplay(m_Display);
    }
    CScreenReader(const CScreenReader&) = delete;
    CScreenReader& operator=(const CScreenReader&) = delete;

    bool Ready() const { return m_Ready; }

    // Pixels within 3 of the colour in every channel.
    int32_t Count(const CCFColor& color)
    {
        if (!m_Ready || !XShmGetImage(m_Display, m_Root, m_Image, 0, 0, AllPlanes))
            return 0;
        int32_t count = 0;
        for (int y = 0; y < m_Image->height; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(m_Image->data + static_cast<size_t>(y) * m_Image->bytes_per_line);
            for (int x = 0; x < m_Image->width; ++x) {
                const uint32_t p = row[x];
                const int r = static_cast<int>((p >> 16) & 255u), g = static_cast<int>((p >> 8) & 255u),
                          b = static_cast<int>(p & 255u);
                count += std::abs(r - color.R) <= 3 && std::abs(g - color.G) <= 3 && std::abs(b - color.B) <= 3;
            }
        }
        return count;
    }

private:
    Display* m_Display = nullptr;
    Window m_Root = 0;
    XImage* m_Image = nullptr;
    XShmSegmentInfo m_Shm{};
    bool m_Ready = false;
};

// The file's scene background, apart from the built-in one: the player shows
// the built-in presentation while it loads a file.
constexpr CCFColor kFileBackground{40, 24, 24, 255};

// The built-in scene on a background of its own, with groups holding models
// and their materials added below its layer until the file holds a megabyte.
std::vector<uint8_t> MakeMegabytePresentation()
{
    std::unique_ptr<CCFNode> root = BuildBuiltInScene("1MB");
    CCFNode* list = nullptr;
    for (int32_t i = 0; i < root->GetChildCount(); ++i)
        if (root->GetChild(i)->GetType() == kCFNodeComponentList)
            list = root->GetChild(i);
    CGUID layer, mesh;
    for (int32_t i = 0; list != nullptr && i < list->GetChildCount(); ++i) {
        CCFNode& component = *list->GetChild(i);
        CCFValueHolder type, source, id, buffer;
        int32_t code = 0;
        if (component.GetProperty(kCFPropClassCode, type))
            type.Get().GetLong(code);
        if (code == kTypeLayer && component.GetProperty(kCFPropSourceId, source) &&
            component.GetProperty(kCFPropId, id))
            id.Get().GetGuid(layer);
        // The emblem's mesh: every added model shows it (a model source
        // without a mesh is refused when its first instance is made).
        if (code == kTypeModel && component.GetProperty(kCFPropBufferId, buffer))
            buffer.Get().GetGuid(mesh);
        int32_t background = 0;
        if (code == kTypeScene && RuntimeToCFPropertyId(kBackgroundColorProperty, background))
            benchplayer::Set(component, background, CCFValue::NewColor(kFileBackground));
    }
    std::vector<uint8_t> file = benchplayer::WriteFile(*root);
    using benchplayer::Id;
    for (uint32_t n = 0; list != nullptr && file.size() < 1024 * 1024; ++n) {
        for (uint32_t k = 0; k < 100; ++k, ++n) {
            const CGUID group = Id(3, n), groupInstance = Id(4, n), model = Id(5, n), material = Id(6, n);
            benchplayer::Component(*list, kTypeGroup, group, u"Group");
            benchplayer::Instance(*list, kTypeGroup, groupInstance, group, layer);
            CCFNode& source = benchplayer::Component(*list, kTypeModel, model, u"Model part");
            benchplayer::ModelSettings(source, static_cast<int32_t>(n));
            benchplayer::Set(source, kCFPropBufferId, CCFValue::NewGuid(mesh));
            CCFNode& paint = benchplayer::Component(*list, kTypeMaterial, material, u"Material");
            benchplayer::Set(paint, kCFPropParentId, CCFValue::NewGuid(model));
            benchplayer::ModelSettings(benchplayer::Instance(*list, kTypeModel, Id(7, n), model, groupInstance),
                                       static_cast<int32_t>(n));
        }
        file = benchplayer::WriteFile(*root);
    }
    return file;
}

std::map<std::string, double> ReadMarks(const std::string& path)
{
    std::map<std::string, double> marks;
    std::ifstream in(path);
    std::string phase;
    double seconds = 0;
    while (in >> phase >> seconds)
        marks.emplace(phase, seconds);
    return marks;
}

double ResidentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

struct CStart {
    bool seen = false;
    double seenSeconds = 0;
    std::map<std::string, double> phases;  // from the exec
    double rss = 0, rssLater = 0;
};

class CStartup {
public:
    CStartup()
    {
        m_Folder = MakeFolder();
        if (m_Folder.empty() || m_Server.Display().empty())
            return;
        m_Reader = std::make_unique<CScreenReader>(m_Server.Display());
        const std::string home = m_Folder + "/home";
        std::system(("mkdir -p " + home).c_str());
        m_Environment = {"DISPLAY=" + m_Server.Display(),
                         "HOME=" + home,
                         "XDG_CONFIG_HOME=" + home + "/.config",
                         "XDG_DATA_HOME=" + home + "/.local/share",
                         "XDG_STATE_HOME=" + home + "/.local/state",
                         "XDG_CACHE_HOME=" + home + "/.cache",
                         "XDG_RUNTIME_DIR=" + m_Folder,
                         "SDL_AUDIODRIVER=dummy"};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "PATH=", 5) == 0 || std::strncmp(*e, "LANG=", 5) == 0 ||
                std::strncmp(*e, "DBUS_SESSION_BUS_ADDRESS=", 25) == 0)
                m_Environment.emplace_back(*e);
    }

    // The run's settings, marks and file go with it.
    ~CStartup()
    {
        std::error_code ignored;
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder, ignored);
    }
    CStartup(const CStartup&) = delete;
    CStartup& operator=(const CStartup&) = delete;

    bool Ready() const { return m_Reader && m_Reader->Ready(); }
    const std::string& Folder() const { return m_Folder; }

    // Until the background shows.
    CStart Start(const std::vector<std::string>& arguments, const CCFColor& background)
    {
        CStart start;
        const std::string marks = m_Folder + "/marks-" + std::to_string(++m_Count);
        std::vector<std::string> environment = m_Environment;
        environment.push_back("ZM_STARTUP_MARKS=" + marks);
        const char* player = std::getenv("ZM_STARTUP_PLAYER");
        std::vector<std::string> argv = {player != nullptr ? player : ZM_PLAYER_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const double exec = Now();
        const pid_t pid = Spawn(argv, environment);
        while (Now() - exec < 10.0) {
            if (m_Reader->Count(background) >= 2000) {
                start.seen = true;
                start.seenSeconds = Now() - exec;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (start.seen) {
            start.rss = ResidentMiB(pid);
            std::this_thread::sleep_for(std::chrono::seconds(2));
            start.rssLater = ResidentMiB(pid);
        }
        Stop(pid);
        for (const auto& [phase, seconds] : ReadMarks(marks))
            start.phases[phase] = seconds - exec;
        // The screen is bare again before the next start.
        for (int i = 0; i < 500 && m_Reader->Count(background) > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return start;
    }

private:
    CXServer m_Server;
    std::string m_Folder;
    std::unique_ptr<CScreenReader> m_Reader;
    std::vector<std::string> m_Environment;
    int m_Count = 0;
};

void BM_StartToFirstFrame(benchmark::State& state)
{
    CStartup startup;
    if (!startup.Ready()) {
        state.SkipWithError("no X server or screen reader");
        return;
    }
    std::vector<std::string> arguments;
    CCFColor background = kBuiltInBackground;
    if (state.range(0) == 1) {
        background = kFileBackground;
        const std::vector<uint8_t> file = MakeMegabytePresentation();
        const std::string path = startup.Folder() + "/megabyte.zm";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        arguments.push_back(path);
        state.counters["file_KiB"] = static_cast<double>(file.size()) / 1024.0;
    }
    const char* runs = std::getenv("ZM_STARTUP_RUNS");
    const int count = runs != nullptr ? std::max(1, std::atoi(runs)) : 7;
    std::map<std::string, std::vector<double>> phases;
    std::vector<double> seen, rss, rssLater;
    for (auto _ : state) {
        startup.Start(arguments, background);  // settles first-run files; not counted
        for (int i = 0; i < count; ++i) {
            const CStart start = startup.Start(arguments, background);
            if (!start.seen) {
                state.SkipWithError("the first frame never showed");
                return;
            }
            seen.push_back(start.seenSeconds);
            rss.push_back(start.rss);
            rssLater.push_back(start.rssLater);
            for (const auto& [phase, seconds] : start.phases)
                phases[phase].push_back(seconds);
        }
        state.SetIterationTime(Median(seen));
    }
    state.counters["seen_ms"] = Median(seen) * 1e3;
    state.counters["seen_min_ms"] = *std::min_element(seen.begin(), seen.end()) * 1e3;
    state.counters["seen_max_ms"] = *std::max_element(seen.begin(), seen.end()) * 1e3;
    for (const auto& [phase, values] : phases)
        state.counters[phase + "_ms"] = Median(values) * 1e3;
    state.counters["rss_MiB"] = Median(rss);
    state.counters["rss_later_MiB"] = Median(rssLater);
    state.SetLabel(state.range(0) == 1 ? "a 1 MB file on the command line" : "the built-in presentation");
}

}  // namespace

BENCHMARK(BM_StartToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
