/*
 * Pins how a font record owns its bytes: the constructor copies a caller's array, but takes over a
 * block handed to it as a unique_ptr. Names are folded to lower case on construction and again in
 * SetName, and a block that is missing while its size is not zero raises CZVExceptionClass.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/errors/ZVException.h"
#include "zmfile/payloads/FontFileData.h"

namespace {

TEST(FontFileData, NamesAreKeptInLowerCase)
{
    const uint8_t bytes[] = {0, 1, 0, 0};
    CFontFileData font(CString(u"Arial"), bytes, 4, 3);
    EXPECT_EQ(font.GetName(), CString(u"arial"));
    EXPECT_EQ(font.GetStyle(), 3);
    EXPECT_EQ(font.GetSize(), 4);
    EXPECT_NE(font.GetBytes(), bytes);  // a copy

    font.SetName(CString(u"ARIAL"));
    EXPECT_EQ(font.GetName(), CString(u"arial"));
    font.SetName(CString(u"Courier New"));
    EXPECT_EQ(font.GetName(), CString(u"courier new"));
}

// A font file read for the record is kept as read, not copied again.
TEST(FontFileData, TakesAReadBlockAsItIs)
{
    auto bytes = std::make_unique<uint8_t[]>(5);
    bytes[4] = 42;
    const uint8_t* read = bytes.get();
    CFontFileData font(CString(u"Mono"), std::move(bytes), 5, 0);
    EXPECT_EQ(font.GetBytes(), read);
    EXPECT_EQ(font.GetSize(), 5);
    EXPECT_EQ(font.GetName(), CString(u"mono"));
    EXPECT_THROW(CFontFileData(CString(u"x"), std::unique_ptr<uint8_t[]>(), 3, 0), CZVExceptionClass);
}

TEST(FontFileData, ReleaseCountsDownWithoutDeleting)
{
    // The record lives on the stack, so a Release that deleted at zero would free memory it does
    // not own. The count runs 0, 1, 0, -1.
    CFontFileData font;
    font.AddRef();
    EXPECT_EQ(font.Release(), 0);
    EXPECT_EQ(font.Release(), -1);
}

TEST(FontFileData, SetDataReplacesTheBlock)
{
    CFontFileData font;
    const uint8_t bytes[] = {7, 8, 9};
    font.SetData(bytes, 3);
    const uint8_t* data = nullptr;
    int32_t size = 0;
    font.GetData(data, size);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(data[2], 9);

    // Size 0 empties the record even though a pointer is given.
    font.SetData(bytes, 0);
    font.GetData(data, size);
    EXPECT_EQ(size, 0);
    EXPECT_THROW(font.SetData(nullptr, 5), CZVExceptionClass);
    EXPECT_THROW(font.SetData(bytes, -1), CZVExceptionClass);
}

}  // namespace
