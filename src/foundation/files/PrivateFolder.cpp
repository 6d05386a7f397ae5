/*
 * Makes, opens and checks folders that belong to the user and give group and others no
 * permissions. The make and open calls check the descriptor they hold, so a change of the path in
 * between cannot alter what was checked. IsPrivateFolder looks at the path only and holds nothing.
 */
#include "foundation/files/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool IsPrivate(const struct stat& info)
{
    // 0700 passes; 0750 does not, as 050 remains under the mask.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

}  // namespace

bool MakePrivateFolder(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    // Each missing folder on the way, from the top.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (::mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    // EEXIST may also mean a file or a link; the open below refuses both.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    struct stat info {};
    bool made = ::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
    // A folder an earlier version made with the default permissions.
    if (made && (info.st_mode & 077) != 0)
        made = ::fchmod(folder, 0700) == 0;
    ::close(folder);
    return made;
}

int OpenPrivateFolder(const std::string& path)
{
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return -1;
    struct stat info {};
    if (::fstat(folder, &info) != 0 || !IsPrivate(info)) {
        ::close(folder);
        return -1;
    }
    return folder;
}

bool IsPrivateFolder(const std::string& path)
{
    struct stat info {};
    // lstat reports a link as a link, which fails the directory test.
    return ::lstat(path.c_str(), &info) == 0 && IsPrivate(info);
}
