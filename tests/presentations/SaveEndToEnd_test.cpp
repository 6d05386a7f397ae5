#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "components/text/Text.h"
#include "components/traversal/RenderItem.h"
#include "components/traversal/RenderObject.h"
#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/math/Matrix44.h"
#include "foundation/threads/TimeSource.h"
#include "playback/BufferKindsFixture.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationLoader.h"
#include "playback/presentation/SaveRequest.h"
#include "playback/presentation/Transmogrifier.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "presentations/TraceDriver.h"
#include "zmfile/CFBuilderSupport.h"
#include "zmfile/CFTreeCompare.h"
#include "zmfile/payloads/CFFontBufferNode.h"
#include "zmfile/reader/CF223Converter.h"

namespace {

// Writes down every item of a frame: its kind, sorting keys and transform.
class CFrameWriter : public IRenderItemSink {
public:
    void Submit(const RenderItem& item) override
    {
        text << "item " << (item.object ? item.object->GetRenderTag() : 0) << " depth " << item.depth
             << (item.translucent ? " translucent" : "");
        if (item.transform)
            for (int32_t row = 0; row < 4; ++row)
                for (int32_t column = 0; column < 4; ++column)
                    text << ' ' << item.transform->GetElement(row, column);
        text << '\n';
    }
    std::ostringstream text;
};

// A file loaded by the presentation's own loader, on a manual clock.
struct CLoadedFile {
    explicit CLoadedFile(const std::vector<uint8_t>& file)
    {
        presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, nullptr);
        loadtest::CMemoryInput input(file);
        presentation.GetLoader().LoadSynchronously(input.Get(), false);
        presentation.SetInitialization(true);
        presentation.SetViewRect({0, 0, 320, 240});
        presentation.SetFixedTimeStep(40);
    }
    std::vector<uint8_t> Save()
    {
        CSaveRequest request;
        request.includeFonts = 1;
        CHeapByteBuffer buffer;
        CByteBufferOutputStream out(&buffer);
        CTransmogrifier(presentation.GetLibrary(), &presentation).SavePresentation(out, request);
        uint8_t* data = nullptr;
        int32_t size = 0;
        out.GetBuffer(data, size);
        return std::vector<uint8_t>(data, data + size);
    }
    // The frames' items and, after each, the pixels of both texts.
    std::string Play(int32_t frames)
    {
        CFrameWriter writer;
        for (int32_t frame = 0; frame < frames; ++frame) {
            writer.text << "frame " << frame << '\n';
            presentation.RenderFrame(&writer, false, {});
            if (frame == 0)
                presentation.ApplyFirstFrame();
            for (const CGUID& id : {bufferkinds::EmbeddedTextId(), bufferkinds::DefaultTextId()}) {
                CVAsset* asset = presentation.GetAssetMediator().FindById(id);
                auto* text = asset ? dynamic_cast<CText*>(asset->GetRealAsset()) : nullptr;
                if (!text) {
                    writer.text << "no text\n";
                    continue;
                }
                std::vector<uint8_t> pixels;
                ImagePixelFormat format;
                text->GetImageBuffer()->GetRawBuffer(pixels, format);
                uint32_t sum = 0;
                for (uint8_t byte : pixels)
                    sum = sum * 31 + byte;
                writer.text << "text " << text->GetTextWidth() << " x " << text->GetTextHeight() << " image "
                            << format.width << " x " << format.height << " sum " << sum << '\n';
            }
        }
        return writer.text.str();
    }
    CManualTimeSource time;
    CPresentation presentation{nullptr, &time};
};

// Font data keeps its name in lower case.
// The trace without the load's progress reports, which follow the file's size.
std::string WithoutProgress(const std::string& trace)
{
    std::istringstream lines(trace);
    std::string kept, line;
    while (std::getline(lines, line))
        if (line.rfind("event onLoadProgress", 0) != 0 && line.rfind("OnLoadStatus(2,", 0) != 0)
            kept += line + '\n';
    return kept;
}

const CCFFontBufferNode* FontNamed(const CCFNode& root, CString name)
{
    name.MakeLower();
    for (int32_t i = 0; i < root.GetChildCount(); ++i) {
        const CCFNode* list = root.GetChild(i);
        if (list->GetType() != kCFNodeList)
            continue;
        for (int32_t n = 0; n < list->GetChildCount(); ++n) {
            const auto* font = dynamic_cast<const CCFFontBufferNode*>(list->GetChild(n));
            if (font && CF223Converter::NodeToObject(*font)->GetName() == name)
                return font;
        }
    }
    return nullptr;
}

}  // namespace

// A writer-made presentation with one buffer of each kind and an embedded
// face: the player's save writes it whole, the saved file loads to a tree
// equal node by node to the one its own save gives, and it plays the same
// frames as the file it was saved from.
TEST(SaveEndToEnd, EveryBufferKindAndAnEmbeddedFaceSurviveASaveAndPlayTheSame)
{
    bufferkinds::CDefaultFaceFolder fonts;
    bufferkinds::CPlayerSoundSystem sound(1);
    const std::vector<uint8_t> written = bufferkinds::BufferKindsBytes();
    CLoadedFile original(written);
    const std::vector<uint8_t> saved = original.Save();

    const buildertest::CBuildResult savedTree = buildertest::BuildTree(saved);
    ASSERT_EQ(savedTree.outcome, "ok");
    const CCFFontBufferNode* face = FontNamed(*savedTree.root, CString(bufferkinds::kEmbeddedFace));
    ASSERT_NE(face, nullptr) << "the font list keeps the embedded face";
    const std::unique_ptr<CFontFileData> faceData = CF223Converter::NodeToObject(*face);
    EXPECT_EQ(std::vector<uint8_t>(faceData->GetBytes(), faceData->GetBytes() + faceData->GetSize()),
              bufferkinds::ReadBytes(bufferkinds::kEmbeddedFile));

    CLoadedFile reloaded(saved);
    const std::vector<uint8_t> savedAgain = reloaded.Save();
    const buildertest::CBuildResult againTree = buildertest::BuildTree(savedAgain);
    ASSERT_EQ(againTree.outcome, "ok");
    EXPECT_EQ(cftest::TreeDifference(*savedTree.root, *againTree.root), "");
    EXPECT_EQ(savedAgain, saved);

    const std::string frames = original.Play(8);
    EXPECT_NE(frames.find("text "), std::string::npos) << frames;
    EXPECT_EQ(reloaded.Play(8), frames);

    // Through the threaded player as well: the same host calls and events
    // (the saved file is larger, so its load reports progress differently).
    tracetest::CTraceOptions options;
    options.frames = 8;
    const tracetest::CTraceResult first = tracetest::RunTrace(written, options);
    const tracetest::CTraceResult second = tracetest::RunTrace(saved, options);
    ASSERT_TRUE(first.completed) << first.text;
    ASSERT_TRUE(second.completed) << second.text;
    EXPECT_EQ(first.text.find("onLoadError"), std::string::npos) << first.text;
    EXPECT_EQ(WithoutProgress(second.text), WithoutProgress(first.text));
}
