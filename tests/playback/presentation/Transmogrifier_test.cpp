/*
 * Saves a loaded presentation through CTransmogrifier and reads the bytes back into a node tree to
 * see what was written. A CSaveRequest picks the part to save, whether settings and library go
 * with it, and which of two writers is used. CLoaded supplies the presentation and a save into
 * memory, and small helpers pull child types and listed ids out of the tree. The last tests try a
 * stream that takes only part of a write and a root id that names no asset.
 */
#include "playback/presentation/Transmogrifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../aspects/SlidesFixture.h"
#include "foundation/ThrownCode.h"
#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "playback/presentation/SaveRequest.h"
#include "playback/vasset/VAssetMediator.h"
#include "zmfile/CFBuilderSupport.h"

using slidesfixture::GroupInstance;
using slidesfixture::GroupSource;

namespace {

constexpr int32_t kRootTimeParent = 146;
constexpr int32_t kRootAssetId = 148;

// The slides presentation (settings, a scene with its clock, a group
// instance of a library group), loaded.
struct CLoaded {
    CLoaded()
    {
        presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, nullptr);
        slidesfixture::LoadInto(presentation, *slidesfixture::SlidesPresentationTree());
    }
    // Copies the bytes out, since the stream and its buffer end with this function while the
    // caller keeps the result.
    std::vector<uint8_t> Save(const CSaveRequest& request)
    {
        CHeapByteBuffer buffer;
        CByteBufferOutputStream out(&buffer);
        CTransmogrifier(presentation.GetLibrary(), &presentation).SavePresentation(out, request);
        uint8_t* data = nullptr;
        int32_t size = 0;
        out.GetBuffer(data, size);
        return std::vector<uint8_t>(data, data + size);
    }
    CPresentation presentation;
};

std::vector<int32_t> ChildTypes(const CCFNode& node)
{
    std::vector<int32_t> types;
    for (int32_t i = 0; i < node.GetChildCount(); ++i)
        types.push_back(node.GetChild(i)->GetType());
    return types;
}

// Collects ids from the component lists only, in file order and with duplicates kept, so a count
// of 1 proves that an asset was written exactly once.
std::vector<CGUID> ListedIds(const CCFNode& root)
{
    std::vector<CGUID> ids;
    for (int32_t n = 0; n < root.GetChildCount(); ++n) {
        const CCFNode* child = root.GetChild(n);
        if (child->GetType() != kCFNodeComponentList)
            continue;
        for (int32_t i = 0; i < child->GetChildCount(); ++i) {
            CGUID id;
            child->GetChild(i)->GetPropertyRef(kCFPropId).GetGuid(id);
            ids.push_back(id);
        }
    }
    return ids;
}

CGUID GuidOf(const CCFNode& node, int32_t property)
{
    CGUID id;
    node.GetPropertyRef(property).GetGuid(id);
    return id;
}

TEST(Transmogrifier, TheRootRecordsWhereTheSavedPartSat)
{
    struct Case {
        const char* name;
        std::optional<CGUID> rootId;
        uint8_t subtree;
        std::vector<int32_t> rootProperties;
        std::vector<int32_t> children;
        bool sourceListed;
    };
    // Without a root id the root node carries no properties. The scene at the top has no time
    // parent to record, while the group, which runs on the scene's clock, records one.
    const Case cases[] = {
        {"whole, no root id", std::nullopt, 0, {}, {kCFNodePresentationSettings, kCFNodeComponentList}, true},
        {"top asset: no time parent",
         CPresentation::GetRootAssetId(),
         0,
         {kRootAssetId},
         {kCFNodePresentationSettings, kCFNodeComponentList},
         true},
        {"group on the scene's clock",
         GroupInstance(),
         0,
         {kRootTimeParent, kRootAssetId, kCFPropClassCode},
         {kCFNodePresentationSettings, kCFNodeComponentList},
         true},
        {"part: no settings, no library",
         GroupInstance(),
         1,
         {kRootTimeParent, kRootAssetId, kCFPropClassCode},
         {kCFNodeComponentList},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded anew for each row, so one save cannot affect the next.
        CLoaded loaded;
        CSaveRequest request;
        request.rootId = c.rootId;
        request.subtree = c.subtree;
        const buildertest::CBuildResult read = buildertest::BuildTree(loaded.Save(request));
        ASSERT_EQ(read.outcome, "ok");
        std::vector<int32_t> properties;
        // The ids are gathered in the order the node gives them and compared as a list, so their
        // order counts as well as their presence.
        read.root->ForEachProperty([&](int32_t id, const CCFValueHolder&) { properties.push_back(id); });
        EXPECT_EQ(properties, c.rootProperties);
        EXPECT_EQ(ChildTypes(*read.root), c.children);
        const std::vector<CGUID> listed = ListedIds(*read.root);
        // The group's library source goes along with a full save and stays out of a part; the
        // instance itself is listed either way.
        EXPECT_EQ(std::count(listed.begin(), listed.end(), GroupSource()), c.sourceListed ? 1 : 0);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), GroupInstance()), 1);
        if (c.rootId && *c.rootId == GroupInstance()) {
            EXPECT_EQ(GuidOf(*read.root, kRootAssetId), GroupInstance());
            // The scene's id stands here although the scene itself is not listed below: the root
            // only notes whose clock the part ran on.
            EXPECT_EQ(GuidOf(*read.root, kRootTimeParent), CPresentation::GetRootAssetId());
            int32_t type = 0;
            read.root->GetPropertyRef(kCFPropClassCode).GetLong(type);
            EXPECT_EQ(type, kTypeGroup);
            // Only the part: the scene above it stays out.
            EXPECT_EQ(std::count(listed.begin(), listed.end(), CPresentation::GetRootAssetId()), 0);
        }
    }
}

TEST(Transmogrifier, BothWritersBeginWithTheMagicAndReadBack)
{
    const std::u16string magic = u"ZEVRO";
    for (uint8_t fileWriter : {0, 1}) {
        SCOPED_TRACE(fileWriter);
        CLoaded loaded;
        CSaveRequest request;
        request.fileWriter = fileWriter;
        const std::vector<uint8_t> bytes = loaded.Save(request);
        // The magic record: tag, length, then the text's UTF-16 units.
        ASSERT_GT(bytes.size(), 16u);
        std::u16string written;
        // The text begins after 6 bytes of tag and length. Its five units of two bytes fill bytes
        // 6 to 15, low byte first, so 0x5A 0x00 gives 0x005A, the letter Z.
        for (size_t i = 6; i < 16; i += 2)
            written.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        EXPECT_EQ(written, magic);
        const buildertest::CBuildResult read = buildertest::BuildTree(bytes);
        ASSERT_EQ(read.outcome, "ok");
        EXPECT_EQ(ListedIds(*read.root).size(), 3u);  // scene, group instance, group source
    }
}

// A sink that cannot seek, taking at most a few bytes per write.
class CTrickleStream : public COutputStream {
public:
    // Takes at most 7 bytes and reports how many, so the writer must go on with the rest: 20 bytes
    // need three calls, taking 7, 7 and 6.
    int32_t Write(const void* buffer, int32_t count) override
    {
        const int32_t taken = std::min(count, 7);
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + taken);
        return taken;
    }
    void Flush() override {}
    void Close() override { closed = true; }
    bool IsOpen() override { return !closed; }
    std::vector<uint8_t> bytes;
    bool closed = false;
};

TEST(Transmogrifier, AStreamThatCannotSeekGetsTheSameFileAndIsClosed)
{
    CLoaded loaded;
    CSaveRequest request;
    request.fileWriter = 1;
    CTrickleStream trickle;
    CTransmogrifier(loaded.presentation.GetLibrary(), &loaded.presentation).SavePresentation(trickle, request);
    // The save closes the stream it was given; the test never does so itself.
    EXPECT_TRUE(trickle.closed);
    // Saves the same presentation again with the same writer, this time into memory. Equal bytes
    // mean that the short writes lost and repeated nothing.
    EXPECT_EQ(trickle.bytes, loaded.Save(request));
}

TEST(Transmogrifier, ARootIdNamingNoLiveAssetFailsBeforeAnyByte)
{
    CLoaded loaded;
    CSaveRequest request;
    request.rootId = CGUID(0xDEAD, 0, 0, 0);
    CHeapByteBuffer buffer;
    CByteBufferOutputStream out(&buffer);
    EXPECT_EQ(
        ThrownCode([&] {
            CTransmogrifier(loaded.presentation.GetLibrary(), &loaded.presentation).SavePresentation(out, request);
        }),
        kErrorGeneric);
    // Position 0 shows that the id is looked up before anything goes out, so this failure leaves
    // no half-written output.
    EXPECT_EQ(out.Tell(), 0);
}

}  // namespace
