// Running a program (the player, or this test program again) as a child of a
// test. A child that fails must say why in the test's own failure message:
// a leak report, a failed check or a crash each look the same as an exit
// status alone.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <deque>
#include <sstream>
#include <string>

// Runs a shell command; its exit status, or -1 when it did not exit normally.
// What it writes on its standard output is appended to OUTPUT when given.
inline int RunShell(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[512];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (output != nullptr)
            output->append(buffer, read);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when every program named (the names separated by blanks) is on the PATH:
// the tests that drive the program on a display skip without their tools.
inline bool ToolsPresent(const std::string& programs)
{
    std::string command = "true";
    std::istringstream names(programs);
    for (std::string name; names >> name;)
        command += " && command -v " + name + " >/dev/null 2>&1";
    return RunShell(command) == 0;
}

// A finished child: its exit status and everything it wrote, its standard
// output and error together.
struct CChildRun {
    int status = -1;
    std::string output;
};

inline CChildRun RunChild(const std::string& command)
{
    CChildRun run;
    run.status = RunShell("{ " + command + "\n} 2>&1", &run.output);
    return run;
}

// The lines of TEXT that say why a run failed: the sanitizers' errors and
// summaries, the test framework's failures, a run's own "run ended" line
// (the first thirty of them).
inline std::string ReasonLines(const std::string& text)
{
    static const char* const kMarks[] = {
        "ERROR: ",    "WARNING: ThreadSanitizer", "SUMMARY: ",       "runtime error:", "Failure", "[  FAILED  ]",
        "run ended:", "Direct leak of",           "Indirect leak of"};
    std::string reasons;
    size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line) && count < 30;)
        for (const char* mark : kMarks)
            if (line.find(mark) != std::string::npos) {
                reasons += "  " + line + "\n";
                ++count;
                break;
            }
    return reasons;
}

// The last COUNT lines of TEXT.
inline std::string LastLines(const std::string& text, size_t count)
{
    std::deque<std::string> kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        kept.push_back(line);
        if (kept.size() > count)
            kept.pop_front();
    }
    std::string tail;
    for (const std::string& line : kept)
        tail += line + "\n";
    return tail;
}

// What a failed child leaves in the test's failure message: its status (what
// the statuses of timeout and the display runner mean), the lines that say
// why, and the end of its output.
inline std::string ChildRunReport(const CChildRun& run, size_t lines = 60)
{
    std::string report = "the child exited with status " + std::to_string(run.status);
    if (run.status == 124 || run.status == 137)
        report += " (ended by its time limit)";
    else if (run.status == 125)
        report += " (no virtual display came up)";
    else if (run.status == -1)
        report += " (ended by a signal)";
    report += "\n";
    if (const std::string reasons = ReasonLines(run.output); !reasons.empty())
        report += "why:\n" + reasons;
    report += "its last lines:\n" + LastLines(run.output, lines);
    return report;
}
