// The MD5 message digest (RFC 1321): feed bytes with update, finish with
// finalize, then read the digest. Misuse (feeding or finishing a finished
// digest, reading one that is not finished) is reported on the standard error
// stream and changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>

class MD5 {
public:
    using Digest = std::array<uint8_t, 16>;

    MD5();
    // Digest of a whole file read to its end; the file is closed afterwards.
    // A null file raises the generic failure.
    explicit MD5(FILE* file);
    // Digest of a stream read while it stays good.
    explicit MD5(std::istream& stream);

    void init();
    void update(const uint8_t* input, uint32_t length);
    void update(const char* input, uint32_t length) { update(reinterpret_cast<const uint8_t*>(input), length); }
    void finalize();

    // The 16 digest bytes; all zero before finalize.
    Digest raw_digest() const;
    // 32 lower-case hexadecimal digits; empty before finalize.
    std::string hex_digest() const;

    friend std::ostream& operator<<(std::ostream& stream, const MD5& digest);

private:
    void Transform(const uint8_t block[64]);
    bool CheckFinalizedForDigest(const char* caller) const;

    uint32_t m_State[4];
    uint64_t m_BitCount;
    uint8_t m_Buffer[64];
    Digest m_Digest;
    bool m_Finalized;
};
