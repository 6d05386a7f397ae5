/*
 * Captures the live assets under a chosen root into a tree of CCFNode objects and serialises that
 * tree to a stream. SavePresentation runs both halves: BuildTree makes the nodes, then WriteWhole
 * writes them either directly or by way of memory. Within BuildTree a CCFSnapshotContext carries
 * the shared state, which fixes the order of calls: it must know the root node and the asset list
 * node before the capture, and linking parents and appending buffer nodes come after it.
 */
#include "playback/presentation/Transmogrifier.h"

#include <algorithm>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/errors/ZVException.h"
#include "loading/PresentationSettings.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationSettingsTarget.h"
#include "playback/presentation/SaveRequest.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetCache.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFSnapshotContext.h"
#include "zmfile/writer/MediaFileSave.h"

namespace {

// The root's record of where a saved part sat: the root asset's id, its time
// parent and its type code (read back by the asset activator).
constexpr int32_t kCFPropTimeParentId = 146;
constexpr int32_t kCFPropRootAssetId = 148;

// The clock the saved part runs on: its time parent's, its own, or none.
CGUID TimeOwnerOf(const CVAsset& asset)
{
    // The time parent wins: an asset that has both a time parent and a time context of its own
    // yields the parent's id.
    if (const CVAsset* parent = asset.GetTreeNode()->GetTimeParent())
        return parent->GetId();
    if (asset.GetTimeContext())
        return asset.GetId();
    return CGUID();
}

void WriteWhole(const CCFNode& root, COutputStream& output, EMediaFileIds ids)
{
    if (auto* seekable = dynamic_cast<CSeekableOutputStream*>(&output)) {
        WriteMediaFile(root, *seekable, ids);
        return;
    }
    CHeapByteBuffer buffer;
    CByteBufferOutputStream memory(&buffer);
    WriteMediaFile(root, memory, ids);
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetBuffer(data, size);
    // Write may take fewer bytes than it is offered: 10 bytes to a stream that takes 4 at a time
    // go out as calls of 10, 6 and 2. A result of zero or less would keep the loop from ending and
    // one above size would run past the data, so both raise.
    while (size > 0) {
        const int32_t written = output.Write(data, size);
        ZV_CHECK(written > 0 && written <= size, kErrorGeneric, "the save's stream took no bytes");
        data += written;
        size -= written;
    }
}

}  // namespace

std::unique_ptr<CCFNode> CTransmogrifier::BuildTree(const CSaveRequest& request)
{
    ZV_CHECK(m_Presentation != nullptr, kErrorGeneric, "no presentation to save");
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    const CGUID rootId = request.rootId ? *request.rootId : CPresentation::GetRootAssetId();
    CVAsset* asset = m_Presentation->GetAssetMediator().FindById(rootId);
    ZV_CHECK(asset != nullptr && asset->GetTreeNode() != nullptr, kErrorGeneric, "the save's root is no live asset");

    CCFSnapshotContext context(m_Library, m_Presentation, request.fileWriter, request.resolveReferences,
                               TimeOwnerOf(*asset), request.rootIndex);
    context.SetRootNode(root.get(), asset);
    // Independent of rootId: this flag decides whether settings are written, while the presence of
    // a root id decides whether the root properties further down are.
    if (request.subtree)
        context.SetSubtree(1);
    else
        root->AddChild(PresentationSettingsToCF(CPresentationSettingsTarget(*m_Presentation)));

    root->AddChild(std::make_unique<CCFNode>(kCFNodeComponentList));
    // The unique_ptr has been given up to the root, so the list is fetched back as its last child.
    // Adding another child between these two lines would hand the context the wrong node.
    context.SetAssetListNode(root->GetChild(root->GetChildCount() - 1));
    CaptureVAssetTree(asset, context, request.instanceOnly != 0);
    context.LinkParents();
    context.AppendBufferNodes();

    if (request.rootId) {
        root->SetProperty(kCFPropRootAssetId, CCFValueHolder(rootId));
        // A root without a time parent gets neither the parent id nor the type code, only its own
        // id.
        if (const CVAsset* timeParent = asset->GetTreeNode()->GetTimeParent()) {
            root->SetProperty(kCFPropTimeParentId, CCFValueHolder(timeParent->GetId()));
            root->SetProperty(kCFPropClassCode, CCFValueHolder(asset->GetTypeCode()));
        }
    }
    if (std::unique_ptr<CCFNode> fonts = FontListToCF(m_Presentation->GetFontCache(), request.includeFonts))
        root->AddChild(std::move(fonts));
    return root;
}

void CTransmogrifier::SavePresentation(COutputStream& output, const CSaveRequest& request)
{
    const std::unique_ptr<CCFNode> root = BuildTree(request);
    WriteWhole(*root, output, request.fileWriter ? EMediaFileIds::kNumbers : EMediaFileIds::kGuids);
    output.Close();
}
