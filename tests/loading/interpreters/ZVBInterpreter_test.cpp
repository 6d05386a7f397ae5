/*
 * Writes behaviours with ZVBInterpreter, reads them back and checks the bytes in between, the
 * fallback for bad XML, the error codes and the count of live interpreters. The fixture hands the
 * interpreter its services first, because Write and Interpret both throw without them. Written and
 * ReadInto then carry a behaviour to bytes and back through in-memory streams. The set-up and
 * creator tests use bare interpreters instead.
 */
#include "loading/interpreters/ZVBInterpreter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BehaviorStreamFixture.h"
#include "foundation/ThrownCode.h"
#include "loading/InterpreterServices.h"
#include "loading/interpreters/BehaviorStreamErrors.h"
#include "loading/interpreters/ZVBDecoder.h"
#include "properties/attributes/Attribute.h"

namespace {

// Copies the bytes because the length fields are not aligned to four: the first one is at offset
// 2. The value comes out in the host's byte order, so the expected numbers hold on a little-endian
// host. The caller must make sure that four bytes exist at the offset.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Puts the low byte first whatever the host's order is: D0 07 gives 0x07D0, 2000.
uint16_t Tag(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The casts only satisfy the record's mutable text fields. They point at string literals, so
// nothing may write through them, and 64 is larger than the literals passed here.
ParamRecord Describe(int32_t type, const char16_t* name, const char16_t* value)
{
    ParamRecord record;
    record.type = type;
    record.name = {const_cast<char16_t*>(name), 64};
    record.formalName = {const_cast<char16_t*>(u"Formal"), 64};
    record.value = {const_cast<char16_t*>(value), 64};
    record.help = {const_cast<char16_t*>(u"what it does"), 64};
    record.publishLevel = 3;
    record.minimum = -1;
    record.maximum = 10;
    record.animatable = 1;
    return record;
}

RecordText Fixed(const char16_t* text)
{
    return {const_cast<char16_t*>(text), 64};
}

// Shares one interpreter, with its services set, between the write and the read of a test. Google
// Test does not let TEST and TEST_F share a suite name, which is why the tests without this set-up
// use ZVBInterpreter as theirs.
struct ZVBInterpreterTest : ::testing::Test {
    ZVBInterpreterTest() { interpreter.SetOption(IInterpreter::kOptionServices, &services); }

    std::vector<uint8_t> Written(IBehavior& behavior)
    {
        CBytesOutput output;
        // ASSERT_EQ would not compile here, as it needs a function returning void. After a failed
        // write the test therefore goes on with whatever bytes were put out.
        EXPECT_EQ(interpreter.Write(&output.Out(), kBehaviorMimeType, &behavior, nullptr), 0);
        return output.Bytes();
    }
    int32_t ReadInto(const std::vector<uint8_t>& bytes, IBehavior& behavior)
    {
        CBytesInput input(bytes);
        return interpreter.Interpret(&input.In(), kBehaviorMimeType, u"", &behavior, nullptr);
    }

    // Declared before the interpreter and so destroyed after it: the address given to SetOption
    // stays valid as long as the interpreter lives.
    CInterpreterServices services;
    ZVBInterpreter interpreter;
};

TEST_F(ZVBInterpreterTest, WrittenStreamHasItsLayoutAndReadsBackTheSameBehaviour)
{
    CBehaviorUnderTest source;
    source.wrapper.SetName(u"Mover");
    source.wrapper.SetScriptText(u"function go(n) {}\r\n");
    source.wrapper.SetVersion(4);
    source.wrapper.AddParam(Describe(ELONG, u"count", u"12"));
    source.wrapper.AddParam(Describe(ESTRING, u"label", u"a \"b\" & c"));
    source.wrapper.AddAction({Fixed(u"Go"), Fixed(u"go"), Fixed(u"moves"), Fixed(u"Motion")});
    source.wrapper.AddActionParam(u"Go", Describe(EFLOAT, u"n", u"1.5"));
    source.wrapper.AddEvent({Fixed(u"arrived"), Fixed(u"Arrived"), Fixed(u"at the end"), Fixed(u"Motion")});

    const std::vector<uint8_t> bytes = Written(source.wrapper);
    // The fixed parts take 74 bytes: 46 of header, 22 from the body's tag to its data and 6 for
    // the end record. Without this stop a shorter stream would make the subtraction below wrap
    // round.
    ASSERT_GT(bytes.size(), 74u);
    const uint32_t compressed = static_cast<uint32_t>(bytes.size() - 74);
    EXPECT_EQ(Tag(bytes, 0), 2000);
    EXPECT_EQ(Word(bytes, 2), 10u);
    EXPECT_EQ(Tag(bytes, 16), 2001);
    EXPECT_EQ(Word(bytes, 32), 2u);
    EXPECT_EQ(Tag(bytes, 36), 2003);
    EXPECT_EQ(Tag(bytes, 46), 6000);
    // The body's length counts what follows it: the zero word, the magic, another zero word and
    // the size, 16 bytes, and then the compressed data.
    EXPECT_EQ(Word(bytes, 48), compressed + 16);
    EXPECT_EQ(Word(bytes, 52), 0u);
    EXPECT_EQ(std::string(bytes.begin() + 56, bytes.begin() + 60), "ZVRO");
    EXPECT_EQ(Word(bytes, 60), 0u);
    EXPECT_EQ(Tag(bytes, 68 + compressed), 7999);
    EXPECT_EQ(Word(bytes, 70 + compressed), 0u);
    CBytesInput input(bytes);
    // The word at 64 is the size of the document before compression, so it must match what the
    // decoder gives back.
    EXPECT_EQ(ZVBDecoder::ReadBody(input.In()).size(), Word(bytes, 64));

    CBehaviorUnderTest target;
    EXPECT_EQ(ReadInto(bytes, target.wrapper), 0);
    EXPECT_EQ(std::u16string(target.wrapper.GetName()), u"Mover");
    EXPECT_EQ(target.wrapper.GetScriptText(), source.wrapper.GetScriptText());
    EXPECT_EQ(target.wrapper.GetVersion(), 4);

    // Reading and writing again gives the same stream.
    EXPECT_EQ(Written(target.wrapper), bytes);
    ASSERT_EQ(target.wrapper.GetParamCount(), 2);
    ASSERT_EQ(target.wrapper.GetActionCount(), 1);
    EXPECT_EQ(target.wrapper.GetActionParamCount(u"Go"), 1);
    EXPECT_EQ(target.wrapper.GetEventCount(), 1);
}

TEST_F(ZVBInterpreterTest, ScriptCharactersAboveU00FFKeepOnlyTheirLowByte)
{
    CBehaviorUnderTest source;
    // U+0141 is cut to 0x41, which is 'A', while U+00E9 fits in one byte and comes back unchanged.
    source.wrapper.SetScriptText(u"x = '\u0141\u00E9';");
    CBehaviorUnderTest target;
    ASSERT_EQ(ReadInto(Written(source.wrapper), target.wrapper), 0);
    const CString script = target.wrapper.GetScriptText();
    EXPECT_EQ(std::u16string(script.GetText(), script.GetLength()), u"x = 'A\u00E9';");
}

TEST_F(ZVBInterpreterTest, MalformedDocumentReadsWithTheFallbackScript)
{
    // HEADER and BEHAVIOR are left open, but the stream around them is sound and declares the
    // right size. Decoding therefore succeeds and only the XML is bad: Interpret still returns 0
    // and the document's own text ends up in the script.
    const std::string broken = "<?xml version=\"1.0\"?><BEHAVIOR NAME=\"x\" VERSION=\"5\"><HEADER>";
    CStreamBytes stream;
    stream.Header().CompressedBody(broken, static_cast<uint32_t>(broken.size()), 0);
    CBehaviorUnderTest target;
    EXPECT_EQ(ReadInto(stream.Bytes(), target.wrapper), 0);
    EXPECT_EQ(target.wrapper.GetScriptType(), CString(u"JavaScript"));
    EXPECT_TRUE(target.wrapper.GetScriptText().Find(CString(u"<BEHAVIOR NAME")) >= 0);
}

TEST_F(ZVBInterpreterTest, DamagedStreamRaisesReadFailureWithTheDecodeCause)
{
    CBehaviorUnderTest target;
    CBytesInput input(CStreamBytes().Header(3).Bytes());
    // Caught by hand because the cause is checked as well as the code. ReadBody itself refuses
    // version 3 with kErrorBehaviorHeader, but the cause seen here is kErrorBehaviorDecode.
    try {
        interpreter.Interpret(&input.In(), kBehaviorMimeType, u"", &target.wrapper, nullptr);
        FAIL() << "a damaged stream was read";
    } catch (const CZVExceptionClass& e) {
        EXPECT_EQ(e.GetCode(), kErrorBehaviorRead);
        EXPECT_EQ(static_cast<uint32_t>(e.GetCause()), kErrorBehaviorDecode);
    }
}

TEST(ZVBInterpreter, ArgumentsAndSetUpAreChecked)
{
    ZVBInterpreter interpreter;
    CBehaviorUnderTest target;
    CBytesInput input(CStreamBytes().Header().Bytes());
    CBytesOutput output;
    // Before option 1 there is no codec.
    EXPECT_EQ(ThrownCode([&] { interpreter.Interpret(&input.In(), u"", u"", &target.wrapper, nullptr); }),
              kErrorBehaviorNoCodec);
    // The same missing codec shows up differently here: Interpret reports it directly, Write as a
    // failed write.
    EXPECT_EQ(ThrownCode([&] { interpreter.Write(&output.Out(), u"", &target.wrapper, nullptr); }),
              kErrorBehaviorWrite);
    // With both stream and codec missing, Interpret complains about the argument and Write about
    // the codec, so the two check in a different order.
    EXPECT_EQ(ThrownCode([&] { interpreter.Interpret(nullptr, u"", u"", &target.wrapper, nullptr); }),
              kErrorBehaviorArgument);
    EXPECT_EQ(ThrownCode([&] { interpreter.Write(nullptr, u"", &target.wrapper, nullptr); }), kErrorBehaviorNoCodec);
    EXPECT_EQ(ThrownCode([&] { interpreter.CanRead(nullptr); }), kErrorBehaviorArgument);

    uint8_t flag = 0;
    int32_t value = 0;
    EXPECT_EQ(interpreter.CanWrite(&flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(interpreter.GetAssetType(&value), 0);
    EXPECT_EQ(value, 0x1000400);
    EXPECT_EQ(interpreter.GetExtensionCount(&value), 0);
    EXPECT_EQ(value, 0);
    char16_t buffer[4] = {u'k', u'e', u'e', u'p'};
    // With no extensions index 0 is already out of range: the call returns 1 and must leave the
    // buffer alone. The buffer has no terminating zero, so the comparison gives its length.
    EXPECT_EQ(interpreter.GetExtension(0, buffer, 4), 1);
    EXPECT_EQ(std::u16string(buffer, 4), u"keep");
}

TEST(ZVBInterpreter, LiveCountFollowsTheCreator)
{
    // Counted from a baseline, since the count is shared by the whole process. Destroying null
    // must not lower it.
    const int32_t before = ZVBInterpreter::GetLiveCount();
    IInterpreterCreator& creator = GetZVBInterpreterCreator();
    IInterpreter* made = creator.Create();
    EXPECT_EQ(ZVBInterpreter::GetLiveCount(), before + 1);
    creator.Destroy(made);
    creator.Destroy(nullptr);
    EXPECT_EQ(ZVBInterpreter::GetLiveCount(), before);
}

}  // namespace
