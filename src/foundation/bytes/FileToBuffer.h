// Reading a whole file into memory.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/text/CString.h"

// Reads the whole file into a new block of size + 1 bytes, the last one a
// zero. False, with no block and size 0, when the file is missing, empty,
// 2 GB or larger, or delivers fewer bytes than its size.
bool ReadFileToBuffer(const CString& path, std::unique_ptr<uint8_t[]>& buffer, int32_t& size);
