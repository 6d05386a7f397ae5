// Whether a program may be registered to open files: only from a place that
// lasts and that no other user can change. A program in a temporary folder
// (a download being tried, a build in /tmp) goes away, and another user may
// then put a program of their own at its path; a program in a folder the
// world can write can be replaced by anyone.
#pragma once

#include <string>
#include <vector>

// $TMPDIR, /tmp, /var/tmp and /dev/shm, each as its real path.
std::vector<std::string> GetTemporaryFolders();
// Why the program at this real path must not be registered; empty when it
// may be. Refused: a program inside one of the temporary folders, one whose
// own folder the world can write, one below a folder the world can write
// without the sticky bit (anyone may rename what it holds), and a program
// file the world can write.
std::string WhyNotRegisterProgram(const std::string& programPath, const std::vector<std::string>& temporaryFolders);
