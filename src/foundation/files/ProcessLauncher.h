// Starting another program directly, with an argument vector: no shell
// reads the arguments, so nothing in them is expanded or run.
#pragma once

#include <spawn.h>

#include <functional>
#include <string>
#include <vector>

// Spawn attributes that start a child with an empty signal mask and the
// termination signals at their default actions, whatever this process
// blocks (it takes those signals on a thread of its own).
class CChildSpawnAttributes {
public:
    CChildSpawnAttributes();
    ~CChildSpawnAttributes();
    CChildSpawnAttributes(const CChildSpawnAttributes&) = delete;
    CChildSpawnAttributes& operator=(const CChildSpawnAttributes&) = delete;
    const posix_spawnattr_t* Get() const { return &m_Attributes; }

private:
    posix_spawnattr_t m_Attributes;
};

// Spawn file actions that leave a child only its standard input and
// outputs: no other descriptor of this process reaches it, whoever opened it
// (a library's too) and whether or not it is marked close-on-exec.
class CChildSpawnFileActions {
public:
    CChildSpawnFileActions();
    ~CChildSpawnFileActions();
    CChildSpawnFileActions(const CChildSpawnFileActions&) = delete;
    CChildSpawnFileActions& operator=(const CChildSpawnFileActions&) = delete;
    // The child's descriptor (1 or 2) goes nowhere.
    void Discard(int fd);
    const posix_spawn_file_actions_t* Get() const { return &m_Actions; }

private:
    posix_spawn_file_actions_t m_Actions;
};

// Splits a command line into its words. Blanks separate words; double
// quotes group a word in which a backslash keeps the next quote or
// backslash; single quotes group a word taken as it stands; elsewhere a
// backslash keeps the next character. An unclosed quote runs to the end.
std::vector<std::string> SplitCommandLine(const std::string& line);

// Starts the program (found on PATH when its name has no slash) with the
// words as its arguments, the first being the program; the child is reaped
// in the background (CChildReaper), which then runs ended on the reaper's
// thread. False when there is no program or it did not start; ended does not
// run then.
bool StartProgram(const std::vector<std::string>& words, std::function<void()> ended = {});
