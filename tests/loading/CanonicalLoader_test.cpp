/*
 * Loads media files from memory and from disk and checks the root, the revision and the last error
 * the loader keeps. A successful load leaves error 0 and a presentation root whose settings carry
 * the adjusted revision. A failed one answers false, leaves no root and writes a single log line.
 * Exceptions thrown while reading, even those from the progress callback, end inside Load and do
 * not reach the caller.
 */
#include "loading/CanonicalLoader.h"

#include <gtest/gtest.h>

#include "LoadFixtures.h"
#include "foundation/RecordingLog.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/bytes/FileStream.h"
#include "zmfile/cf/CFNodeTree.h"
#include "zmfile/reader/ZVFileParser.h"

using namespace loadtest;

namespace {

int32_t StampedVersion(CCFNode& root)
{
    CCFNode* settings = FindNodeOfType(root, kCFNodePresentationSettings);
    return settings ? settings->GetPropertyRef(kCFPropVersion).GetLong() : -1;
}

}  // namespace

TEST(CanonicalLoader, RevisionIsAdjustedAndStampedIntoTheSettings)
{
    // A presentation root written with revision 4 comes out as 5, and one with 6 stays at 6. The
    // older root type keeps its 4. Without a settings node the revision is still adjusted, but
    // there is nowhere to stamp it.
    struct Case {
        int32_t rootType;
        bool withSettings;
        uint32_t fileRevision;
        uint32_t revision;
        int32_t stamped;  // -1: no settings node
    } cases[] = {
        {kCFNodePresentation, true, 4, 5, 5},
        {kCFNodePresentation, true, 6, 6, 6},
        {kCFNodeOlderRoot, true, 4, 4, 4},
        {kCFNodePresentation, false, 4, 5, -1},
    };
    for (const Case& c : cases) {
        CCFNode root(c.rootType);
        // The settings start with version 1, which is none of the expected values, so a match
        // below proves that the loader wrote it.
        if (c.withSettings)
            AddNode(root, kCFNodePresentationSettings).SetProperty(kCFPropVersion, CCFValueHolder(1));
        if (c.rootType == kCFNodePresentation)
            AddNode(root, kCFNodeComponentList).SetProperty(kCFPropId, CCFValueHolder(Id(1)));
        CMemoryInput input(WriteFile(root, c.fileRevision));
        CCanonicalLoader loader;
        ASSERT_TRUE(loader.Load(input.Get(), nullptr)) << c.rootType << " " << c.fileRevision;
        EXPECT_EQ(loader.GetLastError(), 0u);
        // Holds for the older root type as well: the loader turns it into a presentation.
        EXPECT_EQ(loader.GetRoot()->GetType(), kCFNodePresentation);
        EXPECT_EQ(loader.GetRevision(), c.revision) << c.rootType << " " << c.fileRevision;
        EXPECT_EQ(StampedVersion(*loader.GetRoot()), c.stamped) << c.rootType << " " << c.fileRevision;
    }
}

TEST(CanonicalLoader, FailuresAreKeptAsTheLastErrorAndLogged)
{
    std::unique_ptr<CCFNode> tree = PresentationTree(3);
    const std::vector<uint8_t> good = WriteFile(*tree);
    std::vector<uint8_t> badMagic = good;
    badMagic[6] ^= 0x01;  // a unit of "ZEVRO"
    // Revision 6 loads in the test above, while 7 is refused.
    std::vector<uint8_t> newer = WriteFile(*tree, 7);
    // Only the last five bytes are cut, so the header is still whole and the failure comes from
    // the body.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 5);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t error;
        // Failures with a code of their own are logged with their text and code in brackets.
        // Others are logged as Unknown, with the exception's text in parentheses.
        std::u16string log;
    } cases[] = {
        {"bad magic", badMagic, kErrorBadHeader,
         u"TRANSM: Parse exception [ a magic text other than the media file's, 0x80044288 ]"},
        {"newer revision", newer, kErrorNewerRevision,
         u"TRANSM: Parse exception [ a revision newer than this reader, 0x80044294 ]"},
        {"truncated body", truncated, kErrorParseUnknown,
         u"TRANSM: Parse exception - Unknown (IOLibrary Exception: The data ends early)"},
        {"empty",
         {},
         kErrorParseUnknown,
         u"TRANSM: Parse exception - Unknown (IOLibrary Exception: The data ends early)"},
    };
    for (Case& c : cases) {
        CScopedRecordingLog log;
        CMemoryInput input(c.bytes);
        CCanonicalLoader loader;
        EXPECT_FALSE(loader.Load(input.Get(), nullptr)) << c.name;
        EXPECT_EQ(loader.GetLastError(), c.error) << c.name;
        // A tree that was partly built before the failure is not left behind for the caller.
        EXPECT_EQ(loader.GetRoot(), nullptr) << c.name;
        ASSERT_EQ(log.GetEntries().size(), 1u) << c.name;
        EXPECT_EQ(log.GetEntries()[0].text, c.log) << c.name;
        EXPECT_EQ(log.GetEntries()[0].category, LOG_LOADER) << c.name;
    }
}

// A bug report quotes the log: the line names the file that failed.
TEST(CanonicalLoader, AFailureReadingAFileNamesItInTheLog)
{
    std::vector<uint8_t> bytes = WriteFile(*PresentationTree(3));
    bytes.resize(bytes.size() / 2);
    CScratchDirectory directory;
    directory.Write("half.zm", std::string(bytes.begin(), bytes.end()));
    CScopedRecordingLog log;
    // The memory inputs above end their log line without a name, whereas a file stream adds
    // "reading" and its path.
    CFileInputStream file(CString(directory.Of("half.zm").c_str()));
    CCanonicalLoader loader;
    EXPECT_FALSE(loader.Load(&file, nullptr));
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].text,
              u"TRANSM: Parse exception - Unknown (IOLibrary Exception: The data ends early) reading " +
                  CString(directory.Of("half.zm").c_str()).ToU16String());
}

TEST(CanonicalLoader, AStopFromTheProgressCallbackFailsTheLoad)
{
    class CStopAtOnce : public CCFLoaderCallback {
    public:
        // Throws at the first progress call, on the thread that called Load. The exception has to
        // pass through the parser and be caught in Load.
        void OnParseProgress(int32_t, int32_t) override { throw CStopLoadingException(); }
    } stop;
    EXPECT_EQ(std::u16string(CStopLoadingException().GetText()), u"Stop Loading!");
    CMemoryInput input(WriteFile(*PresentationTree(3)));
    CCanonicalLoader loader;
    EXPECT_FALSE(loader.Load(input.Get(), &stop));
    EXPECT_EQ(loader.GetLastError(), kErrorParseUnknown);
    EXPECT_EQ(loader.GetRoot(), nullptr);
}
