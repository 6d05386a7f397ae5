// CFilePath: a path text with queries and actions on the file it names.
// Queries on paths that do not exist answer false (or -1) rather than raise;
// only CopyTo raises.
#pragma once

#include "foundation/files/FileEnumerator.h"
#include "foundation/net/URL.h"
#include "foundation/text/CString.h"

class CFilePath : public CString {
public:
    CFilePath() = default;
    CFilePath(const CString& path) : CString(path) {}
    CFilePath(const char16_t* path) : CString(path) {}
    // Combine(directory, name).
    CFilePath(const CString& directory, const CString& name);

    // The name resolved against the base by the URL rules ("a/b/" + "c" is
    // "a/b/c", "a/b" + "c" is "a/c", an absolute name replaces the base),
    // with escapes decoded; empty when they do not combine.
    static CString Combine(const CString& base, const CString& relative);

    // After the last "/" or "\"; the whole text without either.
    CString GetFileName() const;
    // After the last "."; empty without one.
    CString GetExtension() const;
    bool Exists() const;
    bool IsFile() const;      // exists and is not a directory
    bool IsWritable() const;  // exists and its owner may write it
    // The low 32 bits of the size; -1 when the file cannot be opened.
    int32_t GetFileSize() const;
    // Creates or truncates the file; the descriptor (-1 on failure) is the
    // caller's to close.
    int Create() const;
    // Moves or renames the file, also across file systems.
    bool MoveTo(const CString& target) const;
    // Copies the file over any existing target; raises CIOException on failure.
    void CopyTo(const CString& target) const;
    // true: nobody may write the file; false: its owner may again.
    void SetReadOnly(bool readOnly) const;
    bool Equals(const CString& other) const { return EqualsCase(other); }
    // Asks the desktop to open the file with its associated program.
    void ShellOpen() const;
    // Deletes the file, or the directory with everything in it, and drops the
    // deleted paths from the temporary-file record. Links are removed, never
    // followed. Refuses (false) what IsUndeletablePath names. True when the
    // last deletion succeeded; false for a missing path.
    bool Delete() const;
    CFileEnumerator EnumerateDirectory() const { return CFileEnumerator(*this); }
    // A URL for the path; a path starting "./" (or ".\") or "../" (or "..\")
    // counts from the program's directory.
    CURL ResolveFromProgram() const;
};

// True for the paths that CFilePath::Delete refuses: the empty path, the root
// however written ("/", "//", "/a/..") and paths ending in "." or "..".
bool IsUndeletablePath(const CString& path);

// The running program's own file, and its directory with the trailing "/".
CString GetProgramPath();
CString GetProgramDirectory();
