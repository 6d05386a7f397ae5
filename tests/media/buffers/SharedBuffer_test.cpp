/*
 * Checks what shared buffers have in common: their ids, the content id computed from their data,
 * the announcement of their release and the search for duplicates through a host. A small buffer
 * over a byte vector supplies the data and counts releases, which shows whether a compute took the
 * data and gave it back. Duplicates are matched by content id, so the ids are computed before the
 * host is asked.
 */
#include "media/buffers/SharedBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "media/buffers/BufferTestSupport.h"

namespace {

// A buffer whose content is a byte vector; counts its ReleaseData calls.
class CBytesBuffer : public CSharedBuffer {
public:
    explicit CBytesBuffer(std::vector<uint8_t> bytes = {}, bool hasData = true)
        : CSharedBuffer(kBufferKindModel, "BytesBuffer", sizeof(CBytesBuffer)),
          m_Bytes(std::move(bytes)),
          m_HasData(hasData)
    {
    }
    // Announced from the derived destructor, while the object is still whole; once the base
    // destructor runs, virtual calls no longer reach this class.
    ~CBytesBuffer() override { AnnounceRelease(); }

    const uint8_t* GetData(int32_t& count) override
    {
        // An empty vector may return a null data pointer, so a dummy byte stands in for it. This
        // keeps "zero bytes" (not null, count 0) apart from "no data" (null).
        static const uint8_t kNothing = 0;
        count = static_cast<int32_t>(m_Bytes.size());
        if (!m_HasData)
            return nullptr;
        return m_Bytes.empty() ? &kNothing : m_Bytes.data();
    }
    void ReleaseData() override { ++m_Releases; }

    // Public so that a test can change the bytes behind an id that is already computed.
    std::vector<uint8_t> m_Bytes;
    bool m_HasData;
    int m_Releases = 0;
};

// The parameter is a reference to an array of exactly 16 bytes, so any other length fails to
// compile.
CGUID GuidOfBytes(const uint8_t (&bytes)[16])
{
    return CGUID::FromBytes(bytes);
}

TEST(SharedBuffer, NewBuffersHaveDistinctUniqueIdsAndNoContentId)
{
    CBytesBuffer first;
    CBytesBuffer second;
    EXPECT_FALSE(first.GetUniqueID()->IsNull());
    EXPECT_NE(*first.GetUniqueID(), *second.GetUniqueID());
    EXPECT_TRUE(first.GetContentID()->IsNull());
    EXPECT_EQ(first.GetKind(), kBufferKindModel);
    // Without an owner the buffer answers its own id.
    EXPECT_EQ(*first.GetOwnerID(), *first.GetUniqueID());
    EXPECT_STREQ(first.GetTypeName(), "BytesBuffer");
}

TEST(SharedBuffer, ContentIdIsTheDigestOfTheDataComputedOnce)
{
    CBytesBuffer buffer({'a', 'b', 'c'});
    buffer.ComputeContentID();
    // md5("abc") = 900150983cd24fb0d6963f7d28e17f72, digest bytes in order.
    const uint8_t digest[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(*buffer.GetContentID(), GuidOfBytes(digest));
    EXPECT_EQ(buffer.m_Releases, 1);

    // The bytes change but the id does not, and the release count stays at 1, so the second
    // compute did not go through the data again.
    buffer.m_Bytes = {'x'};
    buffer.ComputeContentID();
    EXPECT_EQ(*buffer.GetContentID(), GuidOfBytes(digest));
    EXPECT_EQ(buffer.m_Releases, 1);

    // Setting an id replaces it; a later compute keeps it.
    const CGUID set(1, 2, 3, 4);
    buffer.SetContentID(set);
    buffer.ComputeContentID();
    EXPECT_EQ(*buffer.GetContentID(), set);
}

TEST(SharedBuffer, EqualBytesGiveEqualContentIds)
{
    CBytesBuffer first({1, 2, 3, 4, 5});
    CBytesBuffer second({1, 2, 3, 4, 5});
    CBytesBuffer other({1, 2, 3, 4, 6});
    for (CBytesBuffer* buffer : {&first, &second, &other})
        buffer->ComputeContentID();
    EXPECT_EQ(*first.GetContentID(), *second.GetContentID());
    EXPECT_NE(*first.GetContentID(), *other.GetContentID());
}

TEST(SharedBuffer, NoDataOrNoBytesLeaveTheContentIdZero)
{
    // GetData reports a count of 2 here but returns null. The null decides: there is no id, and
    // nothing to release.
    CBytesBuffer noData({1, 2}, false);
    noData.ComputeContentID();
    EXPECT_TRUE(noData.GetContentID()->IsNull());
    EXPECT_EQ(noData.m_Releases, 0);

    // Whatever GetData built for an empty answer is still released.
    CBytesBuffer empty(std::vector<uint8_t>{});
    empty.ComputeContentID();
    EXPECT_TRUE(empty.GetContentID()->IsNull());
    EXPECT_EQ(empty.m_Releases, 1);
}

TEST(SharedBuffer, NullLibraryIsRefused)
{
    CBytesBuffer buffer;
    // Caught by hand rather than with EXPECT_THROW, so that the error code can be checked as well.
    try {
        buffer.SetLibrary(nullptr);
        FAIL() << "no exception";
    } catch (const CZVExceptionClass& error) {
        EXPECT_EQ(error.GetCode(), 0x800455F0u);
    }
    EXPECT_EQ(buffer.GetLibrary(), nullptr);
}

TEST(SharedBuffer, ReleaseIsAnnouncedOnceAndOnlyWithAHost)
{
    // Declared outside the inner scopes because a buffer reports to its host from its destructor,
    // so the host must outlive it.
    CRecordingBufferHost host;
    {
        CBytesBuffer uncached;
    }
    EXPECT_TRUE(host.m_Released.empty());

    CGUID id;
    {
        CBytesBuffer cached;
        cached.SetEventHost(&host);
        // The id is copied out, since the buffer is gone by the time the log is compared.
        id = *cached.GetUniqueID();
    }
    EXPECT_EQ(host.m_Released, std::vector<std::string>{CRecordingBufferHost::Entry(kBufferKindModel, id)});
}

TEST(SharedBuffer, EqualContentIsFoundThroughTheHost)
{
    CRecordingBufferHost host;
    CBytesBuffer source({1, 2, 3});
    CBytesBuffer copy({1, 2, 3});
    CBytesBuffer other({4});
    for (CBytesBuffer* buffer : {&source, &copy, &other}) {
        buffer->SetEventHost(&host);
        buffer->ComputeContentID();
    }
    // Starts as a real pointer to show that a search without a result resets it to null.
    CSharedBuffer* found = &other;
    // The first question registers the content for its owner; its owner is
    // not a source asset yet, so nothing is shared.
    EXPECT_FALSE(host.FindDuplicateBuffer(source, found));
    EXPECT_EQ(found, nullptr);
    host.AddSourceAsset(*source.GetOwnerID(), &source);
    EXPECT_TRUE(host.FindDuplicateBuffer(copy, found));
    EXPECT_EQ(found, &source);
    EXPECT_FALSE(host.FindDuplicateBuffer(other, found));

    // Without a content id, or from a host without a library, nothing is found.
    CBytesBuffer noContent;
    EXPECT_FALSE(host.FindDuplicateBuffer(noContent, found));
    // Implements only the one function it must, so the search that runs is the interface's own
    // default.
    struct CBareHost : IBufferEventHost {
        CEventDispatch* GetEventDispatch() override { return nullptr; }
    } bare;
    EXPECT_FALSE(bare.FindDuplicateBuffer(copy, found));
    EXPECT_EQ(found, nullptr);
}

}  // namespace
