/*
 * Checks that a sound buffer hands out input streams over its bytes, that a stream keeps its bytes
 * when the buffer is given new ones, and that copies share content but not identity. Each stream
 * has its own read position and stays valid after SetData or CopyFrom on the buffer it came from.
 */
#include "media/buffers/SoundBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ReadAll(CInputStream& stream)
{
    std::string text;
    // Seven bytes is shorter than most of the texts, so they take several reads: "first sound"
    // arrives as 7 bytes and then 4.
    char buffer[7];
    for (int32_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

void Set(CSoundBuffer& buffer, const std::string& text)
{
    buffer.SetData(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
}

TEST(SoundBuffer, StreamsReadTheBytesAndNoStreamForAnEmptyBuffer)
{
    CSoundBuffer buffer;
    EXPECT_EQ(buffer.GetKind(), kBufferKindSound);
    EXPECT_STREQ(buffer.GetTypeName(), "SoundBuffer");
    std::unique_ptr<CInputStream> stream;
    EXPECT_EQ(buffer.CreateInputStream(stream), 0);
    EXPECT_EQ(stream, nullptr);

    Set(buffer, "x");
    EXPECT_EQ(buffer.CreateInputStream(stream), 1);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadAll(*stream), "x");

    // The stream from the step before is still held here; asking an empty buffer must clear the
    // pointer, not leave the old stream in it.
    Set(buffer, "");
    EXPECT_EQ(buffer.CreateInputStream(stream), 0);
    EXPECT_EQ(stream, nullptr);
}

TEST(SoundBuffer, PlayingStreamsKeepTheBytesTheyRead)
{
    CSoundBuffer buffer;
    Set(buffer, "the first sound");
    std::unique_ptr<CInputStream> playing;
    buffer.CreateInputStream(playing);
    // Takes "the " so that the stream is part-way through, with "first sound" left, when the
    // buffer changes under it.
    char start[4];
    ASSERT_EQ(playing->Read(start, 4), 4);

    Set(buffer, "another");
    CSoundBuffer other;
    Set(other, "a third");
    buffer.CopyFrom(other);
    other.SetData(nullptr, 0);
    // The sanitizers would catch a read of freed bytes here.
    EXPECT_EQ(ReadAll(*playing), "first sound");

    std::unique_ptr<CInputStream> next;
    buffer.CreateInputStream(next);
    EXPECT_EQ(ReadAll(*next), "a third");
    EXPECT_EQ(other.GetSize(), 0);
}

TEST(SoundBuffer, CopiesAndContentIds)
{
    CSoundBuffer first;
    Set(first, "same bytes");
    CSoundBuffer copy(first);
    CSoundBuffer assigned;
    assigned.Assign(first);
    // Assigning a buffer to itself must not drop its bytes before they are copied.
    assigned.Assign(assigned);
    const uint8_t* bytes = nullptr;
    int32_t size = 0;
    assigned.GetBytes(bytes, size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)), "same bytes");
    for (CSoundBuffer* buffer : {&first, &copy, &assigned})
        buffer->ComputeContentID();
    EXPECT_FALSE(first.GetContentID()->IsNull());
    EXPECT_EQ(*first.GetContentID(), *copy.GetContentID());
    EXPECT_EQ(*first.GetContentID(), *assigned.GetContentID());
    EXPECT_NE(*first.GetUniqueID(), *copy.GetUniqueID());
}

}  // namespace
