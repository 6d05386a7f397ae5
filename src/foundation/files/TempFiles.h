// Temporary files of the process. They live in a private directory (mode
// 0700) made once per process under $TMPDIR (else /tmp), and every path
// handed out is recorded until CFilePath::Delete or DeleteTemporaryFiles
// removes it; files still recorded at exit stay on disk.
#pragma once

#include <vector>

#include "foundation/text/CString.h"

// A new empty file named "~zv" + six random characters + ".tmp", created
// exclusively; its path. Empty when it cannot be made.
CString MakeTempFileName();
// The path of "Zevro." + name in the private directory, with any file there
// removed (nothing is created). Empty when name holds a "/" (it would name a
// file elsewhere) or the directory cannot be made.
CString MakeNamedTempFile(const CString& name);
// Deletes every recorded file, in the record's order, and empties the record.
void DeleteTemporaryFiles();

// The private directory; empty when it cannot be made.
CString GetTempFilesFolder();
// The recorded paths in the record's order.
std::vector<CString> GetRecordedTempFiles();
// Drops a path, and every path under it when it is a directory, from the record.
void ForgetTempFile(const CString& path);
