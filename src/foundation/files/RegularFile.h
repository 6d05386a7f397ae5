// Opening a local file that content reads: a regular file only, and no step
// that can wait. A FIFO without a writer would hold the open, a terminal or
// device the first read, and nothing could end either; so the open does not
// block, the check is made on what was opened, and only then do reads block.
#pragma once

#include <fcntl.h>

#include "foundation/files/FileDescriptor.h"

struct CRegularFileOpen {
    CFileDescriptor file;       // open, with blocking reads, when the open succeeded
    int error = 0;              // the open's errno; 0 when it opened (and was then refused)
    const char* why = nullptr;  // static text: why there is no file; null when there is
};

// Opens path for reading, relative to folder; flags are added to the open's
// own (O_NOFOLLOW, say).
CRegularFileOpen OpenRegularFile(const char* path, int folder = AT_FDCWD, int flags = 0);

// Reads at most count bytes of fd, as read(2) does. A file on a share that
// went away can stall a read (or an open) for good: both are made as outside
// waits (foundation/threads/ThreadWatch.h), the read into a buffer of its
// own, so a reader given up meanwhile writes nothing its owner has freed.
ssize_t ReadFileChunk(int fd, void* out, size_t count);

// Checks a descriptor opened without blocking: null when it is a regular
// file, whose reads now block; otherwise why it is refused.
const char* KeepRegularFile(int fd);
