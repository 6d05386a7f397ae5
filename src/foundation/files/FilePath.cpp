/*
 * Works out path texts and carries out queries and actions on the files they name. Combine goes
 * through the URL functions, while deletion and the name queries split the text itself. Queries
 * ask the file system afresh and keep nothing, so an answer may be out of date when it is used.
 * Delete checks the path with IsUndeletablePath, removes the entry relative to its opened parent
 * folder and then updates the temporary-file record.
 */
#include "foundation/files/FilePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/errors/IOException.h"
#include "foundation/files/DesktopLauncher.h"
#include "foundation/files/TempFiles.h"
#include "foundation/net/URLText.h"

namespace {

constexpr size_t kCombineBufferChars = 1024;

bool StatPath(const CString& path, struct stat& info)
{
    // Follows links: a link whose target is gone counts as a missing path.
    return ::stat(path.GetAnsiText(), &info) == 0;
}

// Removes one entry of the folder dirFd, a directory with everything in it,
// without ever following a link. True when its own removal succeeded.
bool RemoveEntry(int dirFd, const char* name)
{
    struct stat info {};
    // Describes a link itself, so a link to a directory is not S_ISDIR and is unlinked below with
    // its target untouched.
    if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(dirFd, name, 0) == 0;
    // O_NOFOLLOW: a directory swapped for a link meanwhile is not entered.
    int folderFd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd >= 0) {
        // On success the stream owns folderFd and closedir closes it; only the failure branch
        // closes it directly.
        if (DIR* folder = ::fdopendir(folderFd)) {
            // Names first: removing while reading may skip entries.
            std::vector<std::string> names;
            while (dirent* entry = ::readdir(folder))
                if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
                    names.emplace_back(entry->d_name);
            for (const std::string& child : names)
                RemoveEntry(::dirfd(folder), child.c_str());
            ::closedir(folder);
        } else {
            ::close(folderFd);
        }
    }
    // Results for the children are not collected: a directory that still holds one cannot be
    // removed, so this call fails and reports it. An empty directory that could not be opened can
    // still go here.
    return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0;
}

}  // namespace

CFilePath::CFilePath(const CString& directory, const CString& name) : CString(Combine(directory, name)) {}

CString CFilePath::Combine(const CString& base, const CString& relative)
{
    std::u16string baseURL = base.ToU16String();
    if (URLSchemeOf(baseURL).empty())
        baseURL.insert(0, u"file://");
    std::optional<std::u16string> combined = ResolveURLReference(baseURL, relative.ToU16String());
    // Counted in UTF-16 units before escapes are decoded: 1023 pass, 1024 give the empty text.
    if (!combined || combined->size() >= kCombineBufferChars)
        return CString();
    std::u16string text = UnescapeURLText(*combined);
    std::optional<std::u16string> path = FileURLToPath(text);
    return CString(path ? *path : text);
}

CString CFilePath::GetFileName() const
{
    std::u16string text = ToU16String();
    // A path ending in a separator gives an empty name.
    size_t at = text.find_last_of(u"\\/");
    return at == std::u16string::npos ? CString(*this) : CString(text.substr(at + 1));
}

CString CFilePath::GetExtension() const
{
    std::u16string text = ToU16String();
    size_t at = text.rfind(u'.');
    return at == std::u16string::npos ? CString() : CString(text.substr(at + 1));
}

bool CFilePath::Exists() const
{
    struct stat info {};
    return StatPath(*this, info);
}

bool CFilePath::IsFile() const
{
    struct stat info {};
    return StatPath(*this, info) && !S_ISDIR(info.st_mode);
}

bool CFilePath::IsWritable() const
{
    struct stat info {};
    return StatPath(*this, info) && (info.st_mode & S_IWUSR);
}

int32_t CFilePath::GetFileSize() const
{
    int file = ::open(GetAnsiText(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    struct stat info {};
    // Opening a directory for reading succeeds, so it has to be ruled out here.
    bool ok = ::fstat(file, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(file);
    return ok ? static_cast<int32_t>(static_cast<uint32_t>(info.st_size)) : -1;
}

int CFilePath::Create() const
{
    return ::open(GetAnsiText(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool CFilePath::MoveTo(const CString& target) const
{
    if (::rename(GetAnsiText(), target.GetAnsiText()) == 0)
        return true;
    // rename cannot cross file systems and reports EXDEV; only then is the file copied. A
    // directory is not copied, so moving one across gives false.
    if (errno != EXDEV || !IsFile())
        return false;
    std::error_code error;
    std::filesystem::copy_file(GetAnsiText(), target.GetAnsiText(), std::filesystem::copy_options::overwrite_existing,
                               error);
    // The original goes only after a copy without error. If removing it fails, both files exist
    // and the answer is false.
    return !error && ::unlink(GetAnsiText()) == 0;
}

void CFilePath::CopyTo(const CString& target) const
{
    std::error_code error;
    std::filesystem::copy_file(GetAnsiText(), target.GetAnsiText(), std::filesystem::copy_options::overwrite_existing,
                               error);
    ThrowIOExceptionIf(static_cast<bool>(error));
}

void CFilePath::SetReadOnly(bool readOnly) const
{
    struct stat info {};
    if (!StatPath(*this, info))
        return;
    mode_t mode = info.st_mode & 07777;
    // 0664 becomes 0444 when made read-only, and 0644 when made writable again: group and others
    // do not get their write bits back.
    mode = readOnly ? (mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH}) : (mode | S_IWUSR);
    ::chmod(GetAnsiText(), mode);
}

void CFilePath::ShellOpen() const
{
    OpenInDesktop(*this);
}

namespace {

// The folder and the name of the entry that a path names, by the text alone:
// "/a/b/" is b in /a, "/a/.." is the root (no name).
std::pair<std::filesystem::path, std::string> SplitForDeletion(const CString& path)
{
    // Settles "." and ".." without asking the disk: "/a/./b/../c" becomes "/a/c". The trailing
    // slash of "/a/b/" leaves no file name, so the parent path "/a/b" is taken before splitting.
    std::filesystem::path normal = std::filesystem::path(path.GetAnsiText()).lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    return {normal.parent_path(), normal.filename().string()};
}

}  // namespace

bool IsUndeletablePath(const CString& path)
{
    if (path.IsEmpty())
        return true;
    // "." and ".." cannot be removed; emptying them is never what is meant.
    std::string name = SplitForDeletion(path).second;
    // "a/.." shortens to "." and is refused here as well.
    return name.empty() || name == "." || name == "..";
}

bool CFilePath::Delete() const
{
    if (IsUndeletablePath(*this))
        return false;
    auto [parent, name] = SplitForDeletion(*this);
    bool removed;
    // A bare name such as "x" has no parent part and is looked up in the current directory.
    if (parent.empty()) {
        removed = RemoveEntry(AT_FDCWD, name.c_str());
    } else {
        // Links within the parent part are followed as usual; only the entry itself and what lies
        // under it are not.
        int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        removed = parentFd >= 0 && RemoveEntry(parentFd, name.c_str());
        if (parentFd >= 0)
            ::close(parentFd);
    }
    // Runs whatever the result, so a path that was already gone leaves the record too.
    ForgetTempFile(*this);
    return removed;
}

CURL CFilePath::ResolveFromProgram() const
{
    std::u16string text = ToU16String();
    if (text.starts_with(u"./") || text.starts_with(u".\\"))
        return CURL(GetProgramDirectory() + CString(text.substr(2)));
    // The "../" is kept: from "/opt/p/", "../x" gives "/opt/p/../x", whereas "./x" above loses its
    // first two characters.
    if (text.starts_with(u"../") || text.starts_with(u"..\\"))
        return CURL(GetProgramDirectory() + *this);
    return CURL(*this);
}

CString GetProgramPath()
{
    char buffer[PATH_MAX + 1];
    // readlink adds no terminating zero, so the text is built from the length it returns.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return CString();
    return CString::FromAnsi(std::string(buffer, static_cast<size_t>(n)).c_str());
}

CString GetProgramDirectory()
{
    const std::string path = GetProgramPath().ToUtf8();
    const size_t slash = path.rfind('/');
    // Keeps the slash so that a name can be appended directly, as ResolveFromProgram does.
    return slash == std::string::npos ? CString() : CString::FromAnsi(path.substr(0, slash + 1).c_str());
}
