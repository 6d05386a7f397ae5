/*
 * Runs a prefix test against the temporary folders, then permission checks on the program file and
 * on each folder up to the root. The first objection ends the search and becomes the returned
 * text. Both sides of the prefix test must be real paths, or a link could hide a match.
 */
#include "shell/association/ProgramLocation.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

std::vector<std::string> GetTemporaryFolders()
{
    std::vector<std::string> folders;
    const char* tmpdir = std::getenv("TMPDIR");
    for (const char* folder : {tmpdir, "/tmp", "/var/tmp", "/dev/shm"}) {
        std::error_code error;
        if (folder && folder[0] == '/') {
            // A folder that cannot be resolved, such as a missing one, stays in the list as spelt.
            const std::filesystem::path real = std::filesystem::canonical(folder, error);
            folders.push_back(error ? std::string(folder) : real.string());
        }
    }
    return folders;
}

std::string WhyNotRegisterProgram(const std::string& programPath, const std::vector<std::string>& temporaryFolders)
{
    for (const std::string& folder : temporaryFolders) {
        // The closing slash keeps /tmp from matching /tmpfiles/app.
        const std::string inside = folder.back() == '/' ? folder : folder + "/";
        if (programPath.rfind(inside, 0) == 0)
            return "the program lies in the temporary folder " + folder +
                   ", which is emptied, and where another user may later put a program of their own at its path";
    }
    struct stat info {};
    if (::stat(programPath.c_str(), &info) != 0)
        return "the program " + programPath + " cannot be found";
    if (info.st_mode & S_IWOTH)
        return "every user can write the program file " + programPath;
    std::filesystem::path folder = std::filesystem::path(programPath).parent_path();
    // Only the first round looks at the program's own folder: mode 1777 is refused there but
    // passes for a folder higher up.
    for (bool own = true;; own = false) {
        if (::stat(folder.c_str(), &info) != 0)
            return "the folder " + folder.string() + " cannot be examined";
        // The sticky bit keeps others from renaming what is not theirs; the
        // program's own folder must not take others' files at all.
        if ((info.st_mode & S_IWOTH) && (own || !(info.st_mode & S_ISVTX)))
            return "every user can write the folder " + folder.string() + ", so anyone could replace the program";
        // Tested after the checks, so the root folder is examined too.
        if (folder == folder.root_path() || folder.empty())
            return std::string();
        folder = folder.parent_path();
    }
}
