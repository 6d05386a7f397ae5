// Started by the launch tests: writes each of its arguments after the first
// into the file the first names, one per line, and nothing else; given only
// "--descriptors" after it, writes instead the descriptors it was started
// with, as "fd target". The file appears whole: it is written beside and
// renamed.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> StartedWith()
{
    std::vector<std::string> held;
    DIR* listing = opendir("/proc/self/fd");
    if (!listing)
        return {"cannot list"};
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(listing))
            continue;
        char target[4096];
        const ssize_t length = readlinkat(dirfd(listing), entry->d_name, target, sizeof target - 1);
        held.push_back(std::string(entry->d_name) + " " + std::string(target, length > 0 ? length : 0));
    }
    closedir(listing);
    return held;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::vector<std::string> lines(argv + 2, argv + argc);
    if (argc == 3 && lines[0] == "--descriptors")
        lines = StartedWith();
    const std::string part = std::string(argv[1]) + ".part";
    std::FILE* out = std::fopen(part.c_str(), "w");
    if (!out)
        return 1;
    for (const std::string& line : lines)
        std::fprintf(out, "%s\n", line.c_str());
    if (std::fclose(out) != 0)
        return 1;
    return std::rename(part.c_str(), argv[1]) == 0 ? 0 : 1;
}
