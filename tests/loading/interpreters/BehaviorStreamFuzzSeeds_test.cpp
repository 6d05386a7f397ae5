// The seed corpus of the behaviour stream fuzz target
// (fuzz/corpus/behavior_stream/) is made here by the interpreter's own Write:
// a behaviour with parameters, an action and an event, as written and as a
// presentation stores it (no end record), and its document in a plain body.
// Run with ZM_WRITE_FUZZ_SEEDS=1 to write it again; otherwise the stored
// seeds are checked to read as what they were made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BehaviorStreamFixture.h"
#include "loading/InterpreterServices.h"
#include "loading/interpreters/BehaviorStreamErrors.h"
#include "loading/interpreters/ZVBDecoder.h"
#include "loading/interpreters/ZVBInterpreter.h"
#include "properties/attributes/Attribute.h"
#include "zmfile/FuzzSeedCorpus.h"

namespace {

RecordText Fixed(const char16_t* text)
{
    return {const_cast<char16_t*>(text), 64};
}

ParamRecord Describe(int32_t type, int32_t subtype, const char16_t* name, const char16_t* value)
{
    ParamRecord record;
    record.type = type;
    record.subtype = subtype;
    record.name = Fixed(name);
    record.formalName = Fixed(u"Formal <name>");
    record.value = Fixed(value);
    record.help = Fixed(u"help & more");
    record.publishLevel = 4;
    record.maximum = 5;
    record.animatable = 1;
    return record;
}

std::vector<uint8_t> WrittenStream()
{
    CBehaviorUnderTest source;
    source.wrapper.SetName(u"Orbit \"x\"");
    source.wrapper.SetScriptText(u"function go(n) {\r\n  return n > 1 ? ']]>' : n;\r\n}");
    source.wrapper.SetVersion(2);
    source.wrapper.AddParam(Describe(EFLOAT, 0, u"speed", u"2.5"));
    source.wrapper.AddParam(Describe(ESTRING, 1, u"target", u""));
    source.wrapper.AddAction({Fixed(u"Go"), Fixed(u"go"), Fixed(u"starts"), Fixed(u"Motion")});
    source.wrapper.AddActionParam(u"Go", Describe(ELONG, 0, u"n", u"3"));
    source.wrapper.AddEvent({Fixed(u"done"), Fixed(u"Done"), Fixed(u"at the end"), Fixed(u"Motion")});
    CInterpreterServices services;
    ZVBInterpreter interpreter;
    interpreter.SetOption(IInterpreter::kOptionServices, &services);
    CBytesOutput output;
    interpreter.Write(&output.Out(), kBehaviorMimeType, &source.wrapper, nullptr);
    return output.Bytes();
}

struct Seed {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Seed> MakeSeeds()
{
    const std::vector<uint8_t> written = WrittenStream();
    // As stored in presentations: length U + 22 and no end record.
    std::vector<uint8_t> stored(written.begin(), written.end() - 6);
    uint32_t size = 0;
    std::memcpy(&size, stored.data() + 64, 4);
    const uint32_t length = size + 22;
    std::memcpy(stored.data() + 48, &length, 4);
    CBytesInput input(written);
    const std::string document = ZVBDecoder::ReadBody(input.In());
    std::vector<uint8_t> plain(written.begin(), written.begin() + 52);
    plain.insert(plain.end(), document.begin(), document.end());
    return {{"written", written}, {"stored", stored}, {"plain", plain}};
}

std::filesystem::path CorpusFolder()
{
    const char* root = std::getenv("ZM_TEST_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "fuzz" / "corpus" / "behavior_stream";
}

TEST(BehaviorStreamFuzzSeeds, StoredSeedsReadAsMade)
{
    const std::vector<Seed> seeds = MakeSeeds();
    CBytesInput made(seeds.front().bytes);
    const std::string expected = ZVBDecoder::ReadBody(made.In());
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const std::filesystem::path path = CorpusFolder() / seed.name;
        if (fuzzseeds::WritingSeeds()) {
            std::filesystem::create_directories(path.parent_path());
            fuzzseeds::WriteFile(path, std::string(seed.bytes.begin(), seed.bytes.end()));
        }
        const std::string content = fuzzseeds::ReadFile(path);
        ASSERT_FALSE(content.empty()) << path << " is missing: run with ZM_WRITE_FUZZ_SEEDS=1";
        CBytesInput input(std::vector<uint8_t>(content.begin(), content.end()));
        EXPECT_EQ(ZVBDecoder::ReadBody(input.In()), expected);
    }
}

}  // namespace
