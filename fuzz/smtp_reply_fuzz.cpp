// Reads arbitrary bytes as a mail server's replies: the reader reads the
// same replies however the bytes arrive, every code has three digits at
// most, and it stops when the bytes do.
//
// Layout: one byte for the most a read hands out (1 to 256), then the
// server's bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shell/crash/SmtpReply.h"

namespace {

std::vector<CSmtpReply> ReadAll(const std::string& bytes, size_t most)
{
    size_t offset = 0;
    CSmtpReplyReader reader([&](char* buffer, int32_t size) {
        const size_t n = std::min({bytes.size() - offset, most, static_cast<size_t>(size)});
        std::memcpy(buffer, bytes.data() + offset, n);
        offset += n;
        return static_cast<int32_t>(n);
    });
    std::vector<CSmtpReply> replies;
    // Each reply takes at least one line, so there can be no more than there are bytes.
    for (size_t i = 0; i <= bytes.size(); ++i) {
        CSmtpReply reply = reader.Read();
        if (!reply.received)
            return replies;
        replies.push_back(std::move(reply));
    }
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    const size_t most = static_cast<size_t>(data[0]) + 1;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<CSmtpReply> whole = ReadAll(bytes, bytes.size() + 1);
    const std::vector<CSmtpReply> trickled = ReadAll(bytes, most);
    if (whole.size() != trickled.size())
        __builtin_trap();
    for (size_t i = 0; i < whole.size(); ++i)
        if (whole[i].code != trickled[i].code || whole[i].text != trickled[i].text || whole[i].code < 0 ||
            whole[i].code > 999)
            __builtin_trap();
    return 0;
}
