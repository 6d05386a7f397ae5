// Starting a program on a virtual X display of its own for a test. Tests run
// side by side: xvfb-run -a takes the first free display from the number it
// is given, and two runs starting from the same number at once can both take
// it, so that one run's display goes when the other ends. Each test process
// starts its search from a number of its own.
#pragma once

#include <unistd.h>

#include <string>

// "xvfb-run -a -n N " for this process.
inline std::string XvfbRun()
{
    const int first = 100 + static_cast<int>(::getpid() % 5000) * 8;
    return "xvfb-run -a -n " + std::to_string(first) + " ";
}
