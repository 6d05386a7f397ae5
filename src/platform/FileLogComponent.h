// The log component of this platform: appends one UTF-8 line per entry to a
// file, each line beginning with the time it was written: the file ZM_LOG
// names, else "zmplayer.log" in the user's state folder.
// The file is bounded: once the next line would take it past its limit it
// becomes "NAME.1" (replacing an older one) and a new file is begun, so the
// log never holds much more than twice the limit on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/errors/Log.h"

inline constexpr int64_t kLogFileLimit = 1024 * 1024;

// The local time every line of the log begins with, to the millisecond:
// "2024-05-01 14:03:07.250".
std::string LogTimeStamp();

// The file the log writes to: ZM_LOG when it is set, else the state folder's
// "zmplayer.log"; empty (no log) when ZM_LOG is set but empty or there is no
// state folder.
std::string GetLogFilePath();

// The factory to install with SetLogComponentFactory: a component writing
// to GetLogFilePath() (its folder made when missing); null when there is no
// path or the file cannot be opened.
std::unique_ptr<ILogComponent> CreateFileLogComponent();
// The same for a given file and limit.
std::unique_ptr<ILogComponent> CreateFileLogComponentAt(const std::string& path, int64_t limit);
