// Installs a log component that keeps every message's text, category and
// level, for tests that check what the system logs; uninstalls it when done.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/errors/Log.h"

struct CLoggedEntry {
    std::u16string text;
    uint32_t category;
    int32_t level;
};

class CScopedRecordingLog {
public:
    CScopedRecordingLog()
    {
        Entries().clear();
        SetLogComponentFactory([]() -> std::unique_ptr<ILogComponent> { return std::make_unique<CRecorder>(); });
        CreateLogInterface();
    }
    ~CScopedRecordingLog()
    {
        ReleaseLogInterface();
        SetLogComponentFactory(nullptr);
    }
    CScopedRecordingLog(const CScopedRecordingLog&) = delete;
    CScopedRecordingLog& operator=(const CScopedRecordingLog&) = delete;

    const std::vector<CLoggedEntry>& GetEntries() const { return Entries(); }

private:
    // The factory takes no state, so the entries live in one place per program.
    static std::vector<CLoggedEntry>& Entries()
    {
        static std::vector<CLoggedEntry> entries;
        return entries;
    }
    class CRecorder : public ILogComponent {
    public:
        // Players log from their own threads; read the entries once they are done.
        int32_t Log(const CLogRecord& r) override
        {
            static std::mutex lock;
            std::lock_guard hold(lock);
            Entries().push_back({r.FormatText(), r.category, r.level});
            return 0;
        }
        void WriteText(int32_t, const char16_t*) override {}
        void Close() override {}
    };
};
