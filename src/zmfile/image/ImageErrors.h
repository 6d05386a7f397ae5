// Failure codes of the image codecs and encoded image blocks. They carry no
// message text.
#pragma once

#include <cstdint>

constexpr uint32_t kErrorPngCodec = 0x80043C29u;       // the PNG library failed
constexpr uint32_t kErrorJpegCodec = 0x80043C2Au;      // the JPEG library failed, or quality outside 0..100
constexpr uint32_t kErrorUnknownCodec = 0x80043C2Bu;   // a codec or compression type outside the known ones
constexpr uint32_t kErrorImageBlockTag = 0x80043C31u;  // a wrong block tag, or a block shorter than its header
