/*
 * Checks an MD5 class against known digests, with input given whole, in pieces, from a stream and
 * from a FILE. An object takes updates, is finalized once and only then yields its digest; init
 * makes it ready for another round. DigestOf runs that sequence in one go, and Pattern supplies
 * longer inputs, so later tests can compare other ways of feeding against it.
 */
#include "foundation/values/MD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors/ZVException.h"

namespace {

// Uses a fresh object for each call. The size is cast to 32 bits, so data must stay below 4 GiB to
// be hashed whole.
std::string DigestOf(const std::string& data)
{
    MD5 md5;
    md5.update(data.data(), static_cast<uint32_t>(data.size()));
    md5.finalize();
    return md5.hex_digest();
}

// Bytes (7 i + 3) mod 256: no repeating block that could hide a padding fault.
std::string Pattern(size_t length)
{
    std::string data(length, '\0');
    // As 7 is odd, the bytes run 3, 10, 17 and on through all 256 values before repeating, so four
    // 64-byte blocks in a row differ.
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<char>((i * 7 + 3) & 255);
    return data;
}

// Expected digests were taken from md5sum.
TEST(MD5, ReproducesTheRfc1321Suite)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DigestOf(text), expected) << '"' << text << '"';
    // One million bytes are exactly 15625 blocks of 64, so the padding falls in a block of its
    // own.
    EXPECT_EQ(DigestOf(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5, LengthsAroundThePaddingBoundary)
{
    // Padding adds at least one byte and then an 8-byte length. 55 bytes fill one 64-byte block
    // exactly (55 + 1 + 8), 56 bytes spill into a second, and 64 leave the second with padding
    // only. The entries stand for lengths 55 to 65 in order.
    const char* expected[] = {
        "52c0e574e1198de5fe3f8f11440dcb1b", "46c9907fc908ee68b1e7b8e71286a518", "1c805dd236c35cab25fcb1bc73802c51",
        "bca54f0684135200890418305d71acac", "01344f4f53fcb77c6f85b7c808411ee8", "88cedcdc923e0dc7346f92cc4cee4179",
        "0fae1a833824da26a06af17d24b5e783", "8eece4c814dc5eb0d6722df349794fe0", "a62f6d59e837867693f042f5b8f5a236",
        "7160b8fb5e9e4023d549c3971fbaeead", "70bd662e7aefbda85a0f7244167b7897",
    };
    for (size_t length = 55; length <= 65; ++length)
        EXPECT_EQ(DigestOf(Pattern(length)), expected[length - 55]) << length << " bytes";
}

TEST(MD5, SplitFeedingGivesTheSameDigest)
{
    const std::string data = Pattern(1000);
    const std::string whole = DigestOf(data);
    // Sizes around 64 make updates end just before, on and just after a block edge, so bytes held
    // over from one call must join the next. The last piece may be shorter: with 999 it is a
    // single byte.
    for (size_t piece : {1u, 3u, 63u, 64u, 65u, 127u, 999u}) {
        MD5 md5;
        for (size_t at = 0; at < data.size(); at += piece)
            md5.update(data.data() + at, static_cast<uint32_t>(std::min(piece, data.size() - at)));
        md5.finalize();
        EXPECT_EQ(md5.hex_digest(), whole) << "pieces of " << piece;
    }
}

TEST(MD5, RawDigestAndStreamsAgree)
{
    MD5 abc;
    abc.update("abc", 3);
    abc.finalize();
    const MD5::Digest expected = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                  0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(abc.raw_digest(), expected);
    std::ostringstream out;
    out << abc;
    EXPECT_EQ(out.str(), "900150983cd24fb0d6963f7d28e17f72");

    // Over 1024 bytes, so the sources are read in several chunks.
    const std::string data = Pattern(3000);
    std::istringstream in(data);
    EXPECT_EQ(MD5(in).hex_digest(), DigestOf(data));

    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(data.data(), 1, data.size(), file);
    // Writing leaves the position at the end of the file; without going back to the start, the
    // digest would not cover the data.
    std::rewind(file);
    EXPECT_EQ(MD5(file).hex_digest(), DigestOf(data));  // closes the file
    EXPECT_THROW(MD5(static_cast<FILE*>(nullptr)), CZVExceptionClass);
}

TEST(MD5, MisuseIsReportedAndChangesNothing)
{
    MD5 md5;
    md5.update("ab", 2);

    testing::internal::CaptureStderr();
    // Reading too early prints a message and returns an all-zero digest or an empty string. The
    // object stays open for input, so adding "c" to "ab" below still gives the digest of "abc".
    MD5::Digest raw = md5.raw_digest();
    std::string hex = md5.hex_digest();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MD5::raw_digest:  Can't get digest if you haven't finalized the digest!\n"
              "MD5::hex_digest:  Can't get digest if you haven't finalized the digest!\n");
    // Values the caller owns: nothing to free, nothing to over-read.
    EXPECT_EQ(raw, MD5::Digest{});
    EXPECT_EQ(hex, "");

    md5.update("c", 1);
    md5.finalize();
    testing::internal::CaptureStderr();
    md5.update("more", 4);
    md5.finalize();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MD5::update:  Can't update a finalized digest!\n"
              "MD5::finalize:  Already finalized this digest!\n");
    EXPECT_EQ(md5.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");

    // After init the finished object accepts a new round, and nothing of "abc" carries over:
    // finalizing at once gives the digest of no input.
    md5.init();
    md5.finalize();
    EXPECT_EQ(md5.hex_digest(), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
