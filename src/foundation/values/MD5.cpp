/*
 * Computes an MD5 digest from bytes that may arrive in pieces of any length. Each piece passes
 * through update, which hands full 64-byte blocks to Transform and keeps the remainder in m_Buffer
 * until more bytes come. The bit count serves both as the message length and as the fill level of
 * that buffer. Finalizing pads the message through the same update path, writes the four state
 * words out as the digest and closes the object to further input until init is called. The file
 * and stream constructors run this whole sequence themselves, so their objects come out finalized.
 */
#include "foundation/values/MD5.h"

#include <bit>
#include <cstring>
#include <iostream>

#include "foundation/errors/ZVException.h"

namespace {

constexpr size_t kChunkSize = 1024;

uint32_t LoadLittleEndian(const uint8_t* p)
{
    // On a little-endian host the bytes already lie in word order. The copy goes through memcpy
    // because a block taken straight from the caller's input may be unaligned.
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        return word;
    } else {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
}

void StoreLittleEndian(uint8_t* p, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(word >> (8 * i));
}

// One step of each round: a = b + ((a + f(b, c, d) + x + t) <<< s).
template <class F>
inline void Step(F f, uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    // The additions wrap modulo 2^32, as the algorithm needs; unsigned arithmetic guarantees that.
    a = b + std::rotl(a + f(b, c, d) + x + t, s);
}

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    // Works as a bitwise choice: where a bit of x is 1 the result takes y's bit, otherwise z's.
    // The xor form does this without a separate ~x.
    return z ^ (x & (y ^ z));
}  // (x & y) | (~x & z)
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (z & (x ^ y));
}  // (x & z) | (y & ~z)
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

}  // namespace

MD5::MD5()
{
    init();
}

MD5::MD5(FILE* file)
{
    init();
    if (!file)
        ZV_THROW(kErrorGeneric);
    uint8_t chunk[kChunkSize];
    size_t n;
    // A short read is hashed with its actual count, and the first zero count ends the loop.
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        update(chunk, static_cast<uint32_t>(n));
    std::fclose(file);
    finalize();
}

MD5::MD5(std::istream& stream)
{
    init();
    char chunk[kChunkSize];
    while (stream.good()) {
        stream.read(chunk, sizeof chunk);
        // The last read usually comes up short and ends the stream's good state, yet its bytes
        // still count: gcount gives their number. For 1500 bytes the two reads deliver 1024 and
        // 476. A count of zero is ignored by update.
        update(chunk, static_cast<uint32_t>(stream.gcount()));
    }
    finalize();
}

void MD5::init()
{
    // These four words are MD5's fixed starting state. Resetting them with the count and the
    // finalized flag lets one object digest another message.
    m_State[0] = 0x67452301;
    m_State[1] = 0xefcdab89;
    m_State[2] = 0x98badcfe;
    m_State[3] = 0x10325476;
    m_BitCount = 0;
    std::memset(m_Buffer, 0, sizeof m_Buffer);
    m_Digest.fill(0);
    m_Finalized = false;
}

void MD5::update(const uint8_t* input, uint32_t length)
{
    if (m_Finalized) {
        std::cerr << "MD5::update:  Can't update a finalized digest!" << std::endl;
        return;
    }
    if (length == 0)
        return;
    // Bytes waiting in m_Buffer, taken before the count grows. After 70 bytes the count is 560
    // bits, and 70 & 63 leaves 6 waiting.
    size_t used = static_cast<size_t>((m_BitCount >> 3) & 63);
    m_BitCount += static_cast<uint64_t>(length) << 3;

    size_t offset = 0;
    size_t room = 64 - used;
    if (used > 0) {
        // Too little to complete the block, so the bytes just join the waiting ones. With 6
        // waiting, room is 58: 57 new bytes stop here, while 58 fill the block and go on to
        // Transform.
        if (length < room) {
            std::memcpy(m_Buffer + used, input, length);
            return;
        }
        std::memcpy(m_Buffer + used, input, room);
        Transform(m_Buffer);
        offset = room;
    }
    // Whole blocks straight from the input, without copying.
    for (; offset + 64 <= length; offset += 64)
        Transform(input + offset);
    // The tail is always shorter than 64 bytes and starts the buffer afresh; it may be empty.
    std::memcpy(m_Buffer, input + offset, length - offset);
}

void MD5::finalize()
{
    if (m_Finalized) {
        std::cerr << "MD5::finalize:  Already finalized this digest!" << std::endl;
        return;
    }
    // The length must be saved before padding, because update adds the padding to m_BitCount as
    // well.
    uint8_t lengthBytes[8];
    StoreLittleEndian(lengthBytes, static_cast<uint32_t>(m_BitCount));
    StoreLittleEndian(lengthBytes + 4, static_cast<uint32_t>(m_BitCount >> 32));

    // 0x80 then zeros up to 56 bytes modulo 64, then the bit count.
    static const uint8_t kPadding[64] = {0x80};
    size_t used = static_cast<size_t>((m_BitCount >> 3) & 63);
    // At least one byte of padding is always needed for the 0x80. With 3 bytes used, 53 are added
    // to reach 56; with 60 used, the length no longer fits in this block, so 60 are added to reach
    // 120. The eight length bytes then end exactly on a block boundary, and Transform has consumed
    // everything.
    size_t padLength = used < 56 ? 56 - used : 120 - used;
    update(kPadding, static_cast<uint32_t>(padLength));
    update(lengthBytes, 8);

    for (int i = 0; i < 4; ++i)
        StoreLittleEndian(m_Digest.data() + 4 * i, m_State[i]);
    // Nothing of the message stays behind in the object.
    std::memset(m_Buffer, 0, sizeof m_Buffer);
    // Set last, since update refuses input once the flag is up and the padding above goes through
    // it.
    m_Finalized = true;
}

bool MD5::CheckFinalizedForDigest(const char* caller) const
{
    if (!m_Finalized)
        std::cerr << caller << ":  Can't get digest if you haven't "
                  << "finalized the digest!" << std::endl;
    return m_Finalized;
}

MD5::Digest MD5::raw_digest() const
{
    if (!CheckFinalizedForDigest("MD5::raw_digest"))
        return Digest{};
    return m_Digest;
}

std::string MD5::hex_digest() const
{
    if (!CheckFinalizedForDigest("MD5::hex_digest"))
        return std::string();
    static const char kDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (size_t i = 0; i < m_Digest.size(); ++i) {
        // High half first: byte 0xA7 becomes "a7".
        text[2 * i] = kDigits[m_Digest[i] >> 4];
        text[2 * i + 1] = kDigits[m_Digest[i] & 15];
    }
    return text;
}

std::ostream& operator<<(std::ostream& stream, const MD5& digest)
{
    return stream << digest.hex_digest();
}

void MD5::Transform(const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittleEndian(block + 4 * i);
    // The rounds work on copies because the old state is added back at the end. Each step
    // overwrites one variable, and the argument order shifts from a to d to c to b so that the
    // next step uses the new value.
    uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];

    // Round 1
    Step(F, a, b, c, d, x[0], 7, 0xd76aa478);
    Step(F, d, a, b, c, x[1], 12, 0xe8c7b756);
    Step(F, c, d, a, b, x[2], 17, 0x242070db);
    Step(F, b, c, d, a, x[3], 22, 0xc1bdceee);
    Step(F, a, b, c, d, x[4], 7, 0xf57c0faf);
    Step(F, d, a, b, c, x[5], 12, 0x4787c62a);
    Step(F, c, d, a, b, x[6], 17, 0xa8304613);
    Step(F, b, c, d, a, x[7], 22, 0xfd469501);
    Step(F, a, b, c, d, x[8], 7, 0x698098d8);
    Step(F, d, a, b, c, x[9], 12, 0x8b44f7af);
    Step(F, c, d, a, b, x[10], 17, 0xffff5bb1);
    Step(F, b, c, d, a, x[11], 22, 0x895cd7be);
    Step(F, a, b, c, d, x[12], 7, 0x6b901122);
    Step(F, d, a, b, c, x[13], 12, 0xfd987193);
    Step(F, c, d, a, b, x[14], 17, 0xa679438e);
    Step(F, b, c, d, a, x[15], 22, 0x49b40821);

    // Round 2
    Step(G, a, b, c, d, x[1], 5, 0xf61e2562);
    // Through this round the word number advances by 5 modulo 16: 1, 6, 11, 0 and so on, using
    // each word once.
    Step(G, d, a, b, c, x[6], 9, 0xc040b340);
    Step(G, c, d, a, b, x[11], 14, 0x265e5a51);
    Step(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
    Step(G, a, b, c, d, x[5], 5, 0xd62f105d);
    Step(G, d, a, b, c, x[10], 9, 0x02441453);
    Step(G, c, d, a, b, x[15], 14, 0xd8a1e681);
    Step(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
    Step(G, a, b, c, d, x[9], 5, 0x21e1cde6);
    Step(G, d, a, b, c, x[14], 9, 0xc33707d6);
    Step(G, c, d, a, b, x[3], 14, 0xf4d50d87);
    Step(G, b, c, d, a, x[8], 20, 0x455a14ed);
    Step(G, a, b, c, d, x[13], 5, 0xa9e3e905);
    Step(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
    Step(G, c, d, a, b, x[7], 14, 0x676f02d9);
    Step(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Round 3
    Step(H, a, b, c, d, x[5], 4, 0xfffa3942);
    // Here the word number advances by 3 modulo 16: 5, 8, 11, 14, 1.
    Step(H, d, a, b, c, x[8], 11, 0x8771f681);
    Step(H, c, d, a, b, x[11], 16, 0x6d9d6122);
    Step(H, b, c, d, a, x[14], 23, 0xfde5380c);
    Step(H, a, b, c, d, x[1], 4, 0xa4beea44);
    Step(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    Step(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
    Step(H, b, c, d, a, x[10], 23, 0xbebfbc70);
    Step(H, a, b, c, d, x[13], 4, 0x289b7ec6);
    Step(H, d, a, b, c, x[0], 11, 0xeaa127fa);
    Step(H, c, d, a, b, x[3], 16, 0xd4ef3085);
    Step(H, b, c, d, a, x[6], 23, 0x04881d05);
    Step(H, a, b, c, d, x[9], 4, 0xd9d4d039);
    Step(H, d, a, b, c, x[12], 11, 0xe6db99e5);
    Step(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
    Step(H, b, c, d, a, x[2], 23, 0xc4ac5665);

    // Round 4
    Step(I, a, b, c, d, x[0], 6, 0xf4292244);
    // Here the word number advances by 7 modulo 16: 0, 7, 14, 5.
    Step(I, d, a, b, c, x[7], 10, 0x432aff97);
    Step(I, c, d, a, b, x[14], 15, 0xab9423a7);
    Step(I, b, c, d, a, x[5], 21, 0xfc93a039);
    Step(I, a, b, c, d, x[12], 6, 0x655b59c3);
    Step(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    Step(I, c, d, a, b, x[10], 15, 0xffeff47d);
    Step(I, b, c, d, a, x[1], 21, 0x85845dd1);
    Step(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
    Step(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    Step(I, c, d, a, b, x[6], 15, 0xa3014314);
    Step(I, b, c, d, a, x[13], 21, 0x4e0811a1);
    Step(I, a, b, c, d, x[4], 6, 0xf7537e82);
    Step(I, d, a, b, c, x[11], 10, 0xbd3af235);
    Step(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    Step(I, b, c, d, a, x[9], 21, 0xeb86d391);

    // Adding the previous state chains the blocks, so the digest depends on their order.
    m_State[0] += a;
    m_State[1] += b;
    m_State[2] += c;
    m_State[3] += d;
}
