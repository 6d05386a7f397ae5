/*
 * Reads a settings file whole, and replaces one through a temporary file and a rename, so that a
 * reader finds the old content or the new, never a mixture. Writing first follows links to the
 * real file, then calls the same reader, whose failure stops the write before anything is touched.
 * Each failure leaves its reason in problem.
 */
#include "shell/association/UserFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/files/DescriptorWrite.h"

namespace {

std::string Reason(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + " (" + std::strerror(error) + ")";
}

// Where the links from path end: the path of the file itself (which may not
// exist yet). Empty after too many links (a loop).
std::string FollowLinks(const std::string& path)
{
    std::filesystem::path at = path;
    // The limit ends the walk when two links name each other.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error)))
            return at.string();
        const std::filesystem::path target = std::filesystem::read_symlink(at, error);
        if (error)
            return std::string();
        // A relative target counts from the link's own folder: /home/u/a.list leading to
        // ../b/a.list gives /home/b/a.list.
        at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
    }
    return std::string();
}

}  // namespace

bool ReadUserFile(const std::string& path, std::string& content, std::string& problem)
{
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        problem = Reason("cannot read", path, errno);
        return false;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            problem = Reason("cannot read", path, errno);
            ::close(fd);
            // Drops what was read before the error, so that no caller takes a part for the whole.
            content.clear();
            return false;
        }
        if (n == 0)
            break;
        content.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteUserFile(const std::string& path, const std::string& content, std::string& problem)
{
    const std::string file = FollowLinks(path);
    if (file.empty()) {
        problem = "too many links lead from " + path;
        return false;
    }
    std::string current;
    if (!ReadUserFile(file, current, problem))
        return false;
    struct stat info {};
    const bool exists = ::stat(file.c_str(), &info) == 0;
    // A missing file also reads as empty, so existence must be tested too, or empty content would
    // never create the file.
    if (exists && current == content)
        return true;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code error;
    // A failure here shows up in the next step, which cannot create its file without the folder.
    std::filesystem::create_directories(folder, error);
    // A new name of its own beside the file, never one that already exists.
    std::string temporary = file + ".XXXXXX";
    // The call writes the chosen name into the string, which the rename and the removal below rely
    // on.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        problem = Reason("cannot write beside", file, errno);
        return false;
    }
    // The file keeps its permissions; a new one gets the usual ones.
    mode_t mode = 0644;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 077 turns
        // 0644 into 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    // The data is flushed before the rename, so the name does not move to content still unwritten.
    const bool written = WriteWholeBuffer(fd, content) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // Saved because close may change errno.
    const int writeError = errno;
    ::close(fd);
    if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
        problem = Reason("cannot write", file, written ? errno : writeError);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
