// A measure taken in a child process forked for it, so that it starts from
// this process's state without changing it (a first start of an engine, a
// heap that has not grown yet).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

// The number the measure gives in the child; -1 when the child gave none.
template <class Measure>
double MeasureInChild(Measure measure)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const double value = measure();
        const bool written = write(fds[1], &value, sizeof(value)) == sizeof(value);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    double value = -1;
    if (pid < 0 || read(fds[0], &value, sizeof(value)) != sizeof(value))
        value = -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return value;
}
