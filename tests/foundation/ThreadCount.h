// How many threads of this process have a name that starts so (the system
// keeps 15 characters of a thread's name).
#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

inline int CountThreadsNamed(const std::string& prefix)
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            if (std::getline(comm, name) && name.rfind(prefix, 0) == 0)
                ++count;
        }
        closedir(tasks);
    }
    return count;
}
