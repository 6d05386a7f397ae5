// Drives the whole read of a media file with arbitrary bytes: header, body
// walker, tree builder with every buffer reader, and the conversion of an
// older tree. Only the system's own exceptions may leave the read; never a
// crash, a hang, an over-read or a huge allocation.
//
// Each input is read twice, from one block of memory and from a source that
// hands out a few bytes per read: both must end the same way with trees of
// the same shape. A tree that was read is then written with each object-id
// form; when the writer accepts it (it may refuse what it cannot write, with
// the system's own exceptions), the file it made must read back into a tree
// of the same shape.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "TrickleSource.h"
#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/values/GuidGenerator.h"
#include "loading/AssetActivator.h"
#include "playback/library/LibraryActivationTarget.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationData.h"
#include "playback/presentation/PresentationSettingsTarget.h"
#include "playback/vasset/VAssetCache.h"
#include "zmfile/cf/CanonicalException.h"
#include "zmfile/reader/CF223Converter.h"
#include "zmfile/reader/CFBuilder.h"
#include "zmfile/reader/TagRegistry.h"
#include "zmfile/reader/ZVFileParser.h"
#include "zmfile/writer/MediaFileSave.h"

namespace {

// Type, property, record and child counts of every node, folded together
// without recursion (trees from files can be deep).
uint64_t ShapeHash(const CCFNode& root)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    auto mix = [&hash](uint32_t value) { hash = (hash ^ value) * 0x100000001B3ull; };
    std::vector<const CCFNode*> pending{&root};
    while (!pending.empty()) {
        const CCFNode* node = pending.back();
        pending.pop_back();
        mix(static_cast<uint32_t>(node->GetType()));
        mix(static_cast<uint32_t>(node->GetPropertyCount()));
        mix(static_cast<uint32_t>(node->GetParamRecordCount()));
        mix(static_cast<uint32_t>(node->GetChildCount()));
        for (int32_t i = 0; i < node->GetChildCount(); ++i)
            pending.push_back(node->GetChild(i));
    }
    return hash;
}

struct CRun {
    int outcome = 0;
    uint32_t code = 0;
    uint64_t shape = 0;
    std::unique_ptr<CCFNode> root;
};

CRun ReadOnce(std::vector<uint8_t>& bytes, bool trickle)
{
    CSequentialGuidGenerator generator;
    CScopedGuidGenerator installed(generator);
    CFixedByteBuffer buffer;
    CByteBufferInputStream memory(&buffer);
    memory.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    CTrickleSource slow(&memory, 7);
    CDataInputStream stream(trickle ? static_cast<CInputStream*>(&slow) : &memory);
    CTagRegistry tags;
    CFBuilder builder(tags, nullptr);
    CRun run;
    try {
        ZVFileParser parser;
        parser.ReadHeader(stream);
        parser.Parse(stream, builder);
        std::unique_ptr<CCFNode> root = builder.TakeRoot();
        if (root && root->GetType() == kCFNodeOlderRoot) {
            CF223Converter converter;
            std::unique_ptr<CCFNode> converted = converter.Convert(*root);
            root = std::move(converted);
        }
        run.shape = root ? ShapeHash(*root) : 0;
        run.root = std::move(root);
    } catch (const CIOException&) {
        run.outcome = 1;
    } catch (const CZVExceptionClass& e) {
        run.outcome = 2;
        run.code = e.GetCode();
    } catch (const Zevro::CCanonicalException&) {
        run.outcome = 3;
    } catch (const CF223ConverterException&) {
        run.outcome = 4;
    }
    // A failed walk frees everything it built.
    if (builder.TakeRoot())
        std::abort();
    return run;
}

// Writes the tree; false when the writer refused it.
bool WriteOnce(const CCFNode& root, EMediaFileIds ids, std::vector<uint8_t>& out)
{
    CHeapByteBuffer buffer;
    CByteBufferOutputStream memory(&buffer);
    try {
        WriteMediaFile(root, memory, ids);
    } catch (const CZVExceptionClass&) {
        return false;
    } catch (const Zevro::CCanonicalException&) {
        return false;
    }
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetBuffer(data, size);
    out.assign(data, data + size);
    return true;
}

// Activates the tree as a presentation load does; a failure may leave the
// library half filled, which the presentation must then free cleanly.
void Activate(CCFNode& root)
{
    CSequentialGuidGenerator generator;
    CScopedGuidGenerator installed(generator);
    CPresentation presentation;
    CLibraryActivationTarget library(*presentation.GetLibrary());
    CVAssetCacheMaker records;
    CAssetActivator activator(presentation.GetActivationHost(), &library, &records, false);
    try {
        activator.Activate(root);
        CPresentationSettingsTarget settings(presentation);
        activator.ApplySettings(settings);
    } catch (const CZevroException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    CRun whole = ReadOnce(bytes, false);
    CRun trickled = ReadOnce(bytes, true);
    if (whole.outcome != trickled.outcome || whole.code != trickled.code || whole.shape != trickled.shape)
        std::abort();
    // A bare root is written as a container with only its count, which the
    // reader refuses (it reads at least one record).
    const CCFNode* root = whole.root.get();
    const bool bare =
        !root || (root->GetPropertyCount() == 0 && root->GetParamRecordCount() == 0 && root->GetChildCount() == 0);
    for (EMediaFileIds ids : {EMediaFileIds::kGuids, EMediaFileIds::kNumbers}) {
        std::vector<uint8_t> written;
        if (bare || !WriteOnce(*whole.root, ids, written))
            continue;
        CRun again = ReadOnce(written, false);
        if (again.outcome != 0 || again.shape != whole.shape)
            std::abort();
    }
    // Last: activation may change the tree (re-identified buffers).
    if (whole.root)
        Activate(*whole.root);
    return 0;
}
