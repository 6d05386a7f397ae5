// A scratch file in the user's cache folder ("media" under GetUserCacheFolder)
// that has no name: made private (0600, in a 0700 folder), and gone from the
// disk as soon as its descriptor is closed, or the process ends, whatever the
// way. Nothing of what it will hold chooses where it goes.
#pragma once

#include <cstdint>

#include "foundation/files/FileDescriptor.h"

// Closed (not IsOpen) when there is no cache folder or the file cannot be made.
CFileDescriptor OpenUnnamedCacheFile();
// Whole reads and writes at an offset, through interruptions and short counts;
// false on a failure or, for a read, bytes that end early.
bool WriteAllAt(int fd, const void* bytes, int64_t count, int64_t offset);
bool ReadAllAt(int fd, void* bytes, int64_t count, int64_t offset);
