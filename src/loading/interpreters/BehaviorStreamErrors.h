// The failure codes of the behaviour interpreter and its stream codec.
#pragma once

#include <cstdint>

constexpr uint32_t kErrorBehaviorArgument = 0x80044844u;  // a null argument or out pointer (reading)
constexpr uint32_t kErrorBehaviorRead = 0x80044845u;      // reading the stream failed
constexpr uint32_t kErrorBehaviorNoCodec = 0x80044846u;   // no codec yet, a null write argument, no compression
constexpr uint32_t kErrorBehaviorDecode = 0x80044847u;    // decoding failed; a body record other than 6000
constexpr uint32_t kErrorBehaviorWrite = 0x80044848u;     // writing the stream failed
constexpr uint32_t kErrorBehaviorMemory = 0x80044849u;    // no memory for the compression buffer
constexpr uint32_t kErrorBehaviorBody = 0x8004484Au;      // a damaged body (magic, size, data)
constexpr uint32_t kErrorBehaviorHeader = 0x8004484Cu;    // header records not as expected

// The MIME type of behaviour streams.
constexpr const char16_t* kBehaviorMimeType = u"application/x-zv-behavior";
