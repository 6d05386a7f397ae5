// What a presentation's scripts write with "output", in the program's log:
// each text as the script's own ("SCRIPT: ..."; the log marks every further
// line of it), within a share of the log for each presentation the frame
// opens. The log is bounded (the file and the one before it), so a script
// writing without end would otherwise push out the program's own lines about
// it, its refusals and errors among them. Past the share one line says so and
// the rest goes unlogged; the plug-ins still hear all of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/text/CString.h"

class CScriptOutputLog {
public:
    // A quarter of one log file: a flood leaves the lines before it in the log.
    static constexpr int64_t kShareBytes = 256 * 1024;
    static constexpr int64_t kShareLines = 4096;

    // Any thread (the scripts' threads).
    void Write(const CString& text);
    // A new presentation: a whole share again.
    void Restart();

private:
    std::mutex m_Lock;
    int64_t m_Bytes = 0;
    int64_t m_Lines = 0;
    std::atomic<bool> m_UsedUp{false};
};
