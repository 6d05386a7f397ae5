// Log access: the one process-wide reference to the log component and the
// entry points through which every subsystem logs.
//
// The component lives outside the foundation (the platform layer provides a
// file-backed one). Without a component every entry point returns at once and
// nothing is logged; a log call never throws and never tells its caller
// whether logging works.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/text/WideFormat.h"

// Category bit masks. Texts carry their own prefixes ("CONTROLLER: ", ...).
enum ELogCategory : uint32_t {
    LOG_ALWAYS = 0,           // errors that always matter
    LOG_SCRIPT_BUFFERS = 1,   // behaviour script buffers
    LOG_CONTROLLER = 4,       // "CONTROLLER: "
    LOG_SCENE = 8,            // "SCENE: ", "COMPONENT: "
    LOG_PLAYER = 32,          // "PLAYER: "
    LOG_LIBRARY = 256,        // "LIBRARY: "
    LOG_LOADER = 1024,        // "TRANSM: "
    LOG_INTERPRETER = 0x8000  // "ICELIB: "
};

enum class ELogEntryKind : int32_t { Message = 1, Trace = 3 };

// One entry as the component receives it. The component formats the text
// during the call; the arguments are valid only until the call returns.
struct CLogRecord {
    static constexpr int kTextChars = 260;
    char16_t format[kTextChars + 1] = {};  // cut to 260 characters
    std::span<const CFormatArg> args;
    int32_t level = 0;
    uint32_t category = 0;
    char16_t file[kTextChars + 1] = {};  // cut to 260 characters
    int32_t line = 0;
    int32_t hasFormat = 0;
    ELogEntryKind kind = ELogEntryKind::Message;

    // The finished text: the format applied to the arguments.
    std::u16string FormatText() const { return FormatWideArgs(format, args); }
};

// The log component. It is called from any thread at once and must not throw.
class ILogComponent {
public:
    virtual ~ILogComponent() = default;
    virtual int32_t Log(const CLogRecord& record) = 0;
    virtual void WriteText(int32_t value, const char16_t* text) = 0;
    virtual void Close() = 0;
};

// How CreateLogInterface makes the component; the process entry installs the
// platform's. A factory returning null means "no log".
using LogComponentFactory = std::unique_ptr<ILogComponent> (*)();
void SetLogComponentFactory(LogComponentFactory factory);

void CreateLogInterface();
void ReleaseLogInterface();
bool IsLogAvailable();

int32_t LogMessageArgs(int32_t level, const char* file, int32_t line, uint32_t category, const char16_t* format,
                       std::span<const CFormatArg> args);
void LogTraceArgs(uint32_t category, const char16_t* format, std::span<const CFormatArg> args);
void LogRawText(int32_t value, const char16_t* text);

template <class... Args>
int32_t LogMessage(int32_t level, const char* file, int32_t line, uint32_t category, const char16_t* format,
                   const Args&... args)
{
    if (!IsLogAvailable())
        return 0;
    const CFormatArg list[sizeof...(Args) + 1] = {CFormatArg(args)..., CFormatArg(0)};
    return LogMessageArgs(level, file, line, category, format, std::span<const CFormatArg>(list, sizeof...(Args)));
}

template <class... Args>
void LogTrace(uint32_t category, const char16_t* format, const Args&... args)
{
    if (!IsLogAvailable())
        return;
    const CFormatArg list[sizeof...(Args) + 1] = {CFormatArg(args)..., CFormatArg(0)};
    LogTraceArgs(category, format, std::span<const CFormatArg>(list, sizeof...(Args)));
}

// Every call site logs at level 1 with its own file and line.
#define ZV_LOG(category, format, ...) LogMessage(1, __FILE__, __LINE__, (category), (format)__VA_OPT__(, ) __VA_ARGS__)
