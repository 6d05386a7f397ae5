/*
 * Tests what an exception carries from the place that throws it to the handler: code, cause, file,
 * line, stack and reason. The functions are called directly with chosen values first, then through
 * the macros, which fill in the source position themselves. Copies are compared with their
 * originals, because a handler may keep one after the original is gone.
 */
#include "foundation/errors/ZVException.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/ThrownCode.h"

namespace {

TEST(ZVException, ThrowIfFailedKeepsTheResultAsCause)
{
    // Zero and positive results count as success; only the negative ones in these tests throw.
    EXPECT_NO_THROW(ThrowIfFailed(0, __FILE__, __LINE__, kErrorGeneric));
    EXPECT_NO_THROW(ThrowIfFailed(12, __FILE__, __LINE__, kErrorGeneric));
    try {
        // The top bit is set, so the value is negative as an int32_t and counts as a failure. The
        // text and the 5 at the end leave no trace: GetText stays empty and the sub code stays 0.
        ThrowIfFailed(static_cast<int32_t>(0x887601C2), u"render.cpp", 77, 0x80043A98u, u"ignored", 5);
        FAIL() << "no exception";
    } catch (const CZVExceptionClass& e) {
        EXPECT_EQ(e.GetCode(), 0x80043A98u);
        EXPECT_EQ(static_cast<uint32_t>(e.GetCause()), 0x887601C2u);
        EXPECT_EQ(e.GetSubCode(), 0u);
        EXPECT_EQ(e.GetLine(), 77);
        EXPECT_EQ(std::u16string(e.GetFile()), u"render.cpp");
        EXPECT_STRNE(e.GetStackText(), "");
        EXPECT_EQ(std::u16string(e.GetText()), u"");
    }
}

TEST(ZVException, PlainThrowAndCopy)
{
    std::u16string longName(300, u'f');
    try {
        ThrowZVException(longName.c_str(), 5, kErrorGeneric);
    } catch (const CZVExceptionClass& e) {
        // With no failed result to report, the cause is 1.
        EXPECT_EQ(e.GetCause(), 1);
        EXPECT_EQ(e.GetSubCode(), 0u);
        // Of the 300 characters, the first 259 are kept.
        EXPECT_EQ(std::u16string(e.GetFile()), longName.substr(0, 259));
        CZVExceptionClass copy(e);
        EXPECT_EQ(std::u16string(copy.GetFile()), std::u16string(e.GetFile()));
        EXPECT_STREQ(copy.GetStackText(), e.GetStackText());
        EXPECT_EQ(copy.GetCode(), e.GetCode());
        EXPECT_EQ(copy.GetLine(), e.GetLine());
    }
}

TEST(ZVException, MacroNamesTheRelativeSourceFile)
{
    try {
        ZV_THROW(kErrorGeneric);
    } catch (const CZVExceptionClass& e) {
        std::u16string file(e.GetFile());
        EXPECT_EQ(file, u"tests/foundation/errors/ZVException_test.cpp");
        // The stack names this test's function.
        EXPECT_NE(std::string(e.GetStackText()).find("MacroNamesTheRelativeSourceFile"), std::string::npos);
    }
}

TEST(ZVException, ThrowsKeepTheirReason)
{
    // Each throw form keeps the text it was given; without one the reason is empty.
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*raise)();
        const char* failure;
    } cases[] = {
        {"throw", [] { ZV_THROW(kErrorGeneric, "a name outside a parameter group"); },
         "0x80004005: a name outside a parameter group"},
        {"check", [] { ZV_CHECK(1 + 1 == 3, 0x80043A98u, "arithmetic"); }, "0x80043A98: arithmetic"},
        {"failed result", [] { ZV_THROW_IF_FAILED(-2, kErrorGeneric, "negative result"); },
         "0x80004005: negative result"},
        {"no reason", [] { ZV_THROW(kErrorGeneric); }, "0x80004005"},
        {"check without reason", [] { ZV_CHECK(false, kErrorGeneric); }, "0x80004005"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThrownFailure(c.raise), c.failure) << c.name;

    try {
        ZV_THROW(kErrorGeneric, "kept by copies");
    } catch (const CZVExceptionClass& e) {
        CZVExceptionClass copy(e);
        EXPECT_STREQ(copy.GetReason(), "kept by copies");
        // The message stays what the error path shows.
        EXPECT_EQ(std::u16string(copy.GetText()), u"");
    }
    // A check that holds does not throw, even with a reason given.
    EXPECT_NO_THROW(ZV_CHECK(true, kErrorGeneric, "never"));
}

TEST(ZVException, ModuleCodes)
{
    // The number is added to 0x80040000: 21601 is 0x5461, which gives 0x80045461.
    EXPECT_EQ(ModuleErrorCode(21601), 0x80045461u);
    EXPECT_EQ(ModuleErrorCode(14523), 0x800438BBu);
}

TEST(ZVException, IsNotAStandardException)
{
    // A handler for the standard library's exceptions must not swallow ours.
    bool caughtOurs = false;
    try {
        try {
            ZV_THROW(kErrorGeneric);
        } catch (const std::exception&) {
            FAIL();
        }
    } catch (const CZevroException&) {
        // The flag tells a throw that reached this outer handler from no throw at all.
        caughtOurs = true;
    }
    EXPECT_TRUE(caughtOurs);
}

}  // namespace
