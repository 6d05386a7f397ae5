/*
 * Tests a reference-counted handle to a byte block, its size and an optional attached object.
 * Copies of a handle share one block; Set gives just the one handle a new block, and the old one
 * lives on until its last handle lets go. A logging object makes the moment of deletion visible.
 */
#include "foundation/bytes/SharedDataBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/PointerTestSupport.h"

namespace {

// Notes its deletion in a log.
struct CLoggedObject : CDataBufferObject {
    // The object keeps a reference, so the log must be declared before the handles and outlive
    // them.
    explicit CLoggedObject(std::vector<int>& log) : log(log) {}
    ~CLoggedObject() override { log.push_back(1); }
    std::vector<int>& log;
};

// The block has no terminating zero, so its content is compared by length with memcmp.
std::unique_ptr<uint8_t[]> Bytes(const char* text)
{
    auto bytes = std::make_unique<uint8_t[]>(std::strlen(text));
    std::memcpy(bytes.get(), text, std::strlen(text));
    return bytes;
}

TEST(CSharedDataBuffer, GetOnAnUnsetHandleRaisesTheGenericFailure)
{
    CSharedDataBuffer buffer;
    uint8_t* bytes = nullptr;
    CDataBufferObject* object = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(ThrownCode([&] { buffer.Get(bytes, object, size); }), kErrorGeneric);
}

TEST(CSharedDataBuffer, SetGivesANewBlockAndLeavesSharersAlone)
{
    std::vector<int> log;
    CSharedDataBuffer first;
    first.Set(Bytes("abc"), std::make_unique<CLoggedObject>(log), 3);
    CSharedDataBuffer second(first);

    uint8_t* bytes = nullptr;
    CDataBufferObject* object = nullptr;
    uint32_t size = 0;
    second.Get(bytes, object, size);
    // The addresses are kept to show later that the second handle still has the very same block,
    // not an equal copy.
    uint8_t* oldBytes = bytes;
    CDataBufferObject* oldObject = object;

    first.Set(Bytes("wxyz"), nullptr, 4);
    first.Get(bytes, object, size);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(0, std::memcmp(bytes, "wxyz", 4));

    second.Get(bytes, object, size);
    EXPECT_EQ(bytes, oldBytes);
    EXPECT_EQ(object, oldObject);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(0, std::memcmp(bytes, "abc", 3));
    // The first handle has moved on, but the second still holds the old block, so its object must
    // not be deleted yet.
    EXPECT_TRUE(log.empty());

    second.Reset();  // the last handle of the old block frees it
    // A single entry shows that the object was deleted exactly once.
    EXPECT_EQ(log, std::vector<int>{1});
}

}  // namespace
