// Why FFmpeg could not open or read a source, in the words of a media
// failure (foundation/errors/MediaFailure.h): the format its first bytes are
// in when that is not one the player reads, "text", an empty file, else
// FFmpeg's own message.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/text/CString.h"

// head: the source's first bytes, empty when they cannot be read again.
// readable: whether head was read at all (an empty head is an empty file then).
CString FfmpegOpenFailure(int error, const std::vector<uint8_t>& head, bool readable);
// FFmpeg's message for an error code.
CString FfmpegErrorText(int error);
