// Writing a whole buffer to a file descriptor: write() may take less than it
// is given, or be interrupted by a signal before it takes anything.
#pragma once

#include <string_view>

// False when a write fails or takes nothing (errno tells why).
bool WriteWholeBuffer(int fd, std::string_view bytes);
