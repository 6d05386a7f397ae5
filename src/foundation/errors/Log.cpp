#include "foundation/errors/Log.h"

#include <atomic>
#include <type_traits>

namespace {

LogComponentFactory g_Factory = nullptr;
// Written at start and end on the main thread, read by every thread.
std::atomic<ILogComponent*> g_Log{nullptr};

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
    ILogComponent* component = g_Log.load(std::memory_order_acquire);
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
    ILogComponent* component = g_Log.load(std::memory_order_acquire);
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
    ILogComponent* component = g_Log.load(std::memory_order_acquire);
    if (!component)
        return;
    try {
        component->WriteText(value, text);
    } catch (...) {
    }
}
