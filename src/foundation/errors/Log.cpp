#include "foundation/errors/Log.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>

namespace {

LogComponentFactory g_Factory = nullptr;
// Written at start and end on the main thread, read by every thread.
std::atomic<ILogComponent*> g_Log{nullptr};
// Calls that may be using the component. A caller counts itself before it
// reads g_Log and the release clears g_Log before it reads the count (both
// sequentially consistent), so once the release sees no call, no caller
// holds the old component: a thread that was given up logs into nothing
// rather than into a deleted component.
std::atomic<int32_t> g_Calls{0};
// A component a stalled call still held at its release: kept reachable, so
// the leak checker doesn't count it.
std::atomic<ILogComponent*> g_LeftInUse{nullptr};

// The component for the duration of one call, or null.
class CComponentUse {
public:
    CComponentUse() : m_Component((g_Calls.fetch_add(1), g_Log.load())) {}
    ~CComponentUse() { g_Calls.fetch_sub(1); }
    CComponentUse(const CComponentUse&) = delete;
    CComponentUse& operator=(const CComponentUse&) = delete;
    ILogComponent* operator->() const { return m_Component; }
    explicit operator bool() const { return m_Component != nullptr; }

private:
    ILogComponent* const m_Component;
};

template <class Char>
void CopyCut(char16_t (&out)[CLogRecord::kTextChars + 1], const Char* text)
{
    int n = 0;
    for (; text && text[n] && n < CLogRecord::kTextChars; ++n)
        out[n] = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(text[n]));
    out[n] = 0;
}

}  // namespace

void SetLogComponentFactory(LogComponentFactory factory)
{
    g_Factory = factory;
}

void CreateLogInterface()
{
    if (g_Log.load())
        return;
    std::unique_ptr<ILogComponent> component = g_Factory ? g_Factory() : nullptr;
    if (component)
        g_Log.store(component.release());
}

void ReleaseLogInterface()
{
    ILogComponent* component = g_Log.exchange(nullptr);
    if (!component)
        return;
    // A call still writing finishes first. One that takes longer than any
    // write should (a stalled disk) leaves the component as it is, never
    // deleted.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (g_Calls.load() != 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (g_Calls.load() != 0) {
        g_LeftInUse.store(component);
        return;
    }
    try {
        component->Close();
    } catch (...) {
    }
    delete component;
}

bool IsLogAvailable()
{
    return g_Log.load(std::memory_order_acquire) != nullptr;
}

int32_t LogMessageArgs(int32_t level, const char* file, int32_t line, uint32_t category, const char16_t* format,
                       std::span<const CFormatArg> args)
{
    const CComponentUse component;
    if (!component)
        return 0;
    CLogRecord record;
    CopyCut(record.format, format);
    record.args = args;
    record.level = level;
    record.category = category;
    CopyCut(record.file, file);
    record.line = line;
    record.hasFormat = 1;
    record.kind = ELogEntryKind::Message;
    try {
        return component->Log(record);
    } catch (...) {
        return 0;  // logging never disturbs its caller
    }
}

void LogTraceArgs(uint32_t category, const char16_t* format, std::span<const CFormatArg> args)
{
    const CComponentUse component;
    if (!component)
        return;
    CLogRecord record;
    CopyCut(record.format, format);
    record.args = args;
    record.category = category;
    record.hasFormat = 1;
    record.kind = ELogEntryKind::Trace;
    try {
        component->Log(record);
    } catch (...) {
    }
}

void LogRawText(int32_t value, const char16_t* text)
{
    const CComponentUse component;
    if (!component)
        return;
    try {
        component->WriteText(value, text);
    } catch (...) {
    }
}
