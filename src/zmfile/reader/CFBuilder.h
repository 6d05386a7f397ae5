// Builds the canonical-form tree from the body walker's reports: one node per
// node container, one property per value record, one parameter record per
// parameter record or parameter group (4000 with 4001 name, 4002/4003 value,
// 4005 subtype), and one typed buffer node per buffer payload, which takes the
// place of the container node it was read in.
//
// Components are indexed by object id (the first node with an id wins: a
// repeated id is a reference, not an error) and by the buffer id they use,
// their own or their source's. When the walk completes, every behaviour
// buffer's parameter descriptions are merged into the components that use it.
// Each component gets its own copy of every description it lacks, so a small
// file could ask for components x descriptions records: the records a merge
// adds are limited, and a file asking for more fails to load.
//
// A payload is read by the reader its kind's row names (BufferKinds.h),
// straight from the walker's input, and must be taken to its last byte.
//
// Failures raise CZVExceptionClass (generic failure, with a reason that names
// the fault), or CCanonicalException for a property the builder needs that is
// absent or of the wrong kind; the walker then calls OnAbort, which frees
// everything built.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/values/GUID.h"
#include "foundation/values/GuidTable.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/reader/FinishedComponentSink.h"
#include "zmfile/reader/LoadProgress.h"
#include "zmfile/reader/ParseCallback.h"

class CTagRegistry;

class CFBuilder : public IParseCallback {
public:
    // Far beyond what a presentation uses.
    static constexpr int64_t kDefaultMergedParamLimit = 1000000;

    // Neither is owned; progress may be null.
    CFBuilder(const CTagRegistry& tags, ILoadProgress* progress, int64_t mergedParamLimit = kDefaultMergedParamLimit);
    CFBuilder(const CFBuilder&) = delete;
    CFBuilder& operator=(const CFBuilder&) = delete;
    ~CFBuilder() override;

    void Progress(int32_t current, int32_t total) override;
    void BeginContainer(uint16_t tag, int32_t count) override;
    void EndContainer(uint16_t tag) override;
    void OnValue(uint16_t tag, CCFValueHolder& value) override;
    void OnParamRecord(CCFParamRecord& record) override;
    void OnBufferPayload(CDataInputStream& stream, int32_t length) override;
    void OnFontPayload(CDataInputStream& stream, int32_t length) override;
    int32_t OnComplete() override;
    void OnAbort() override;

    // The root, given up by the builder; null before a root was made.
    [[nodiscard]] std::unique_ptr<CCFNode> TakeRoot();

    // Not owned; null for none. Told of the asset list's components of a
    // presentation tree (FinishedComponentSink.h).
    void SetComponentSink(IFinishedComponentSink* sink) { m_Sink = sink; }

private:
    struct CParamGroup {
        CCFWideString name;
        CCFValueHolder value;
        int32_t subtype = 0;
    };

    CParamGroup& NewestGroup();
    void FinishNode(CCFNode& node);
    // Fills the id table with every component finished so far, in the order
    // they finished, ending with the one finishing now.
    void IndexFinishedComponents(CCFNode& finishing);
    // Puts a reader's node in the place of the current node, which it replaces.
    void ReplaceCurrent(std::unique_ptr<CCFNode> replacement);
    // Charges every record it adds to the budget; raises when it runs out.
    void MergeBufferParams(const CCFNode& buffer, int64_t& budget);
    // True when the node just attached is a component of a presentation's asset list.
    bool IsListedComponent(const CCFNode& node) const;
    // Tells the sink, once, that what it was handed goes.
    void DiscardTree();

    const CTagRegistry& m_Tags;
    ILoadProgress* m_Progress;
    IFinishedComponentSink* m_Sink = nullptr;
    // The sink holds components of the tree built here.
    bool m_HandedOver = false;
    int64_t m_MergedParamLimit;
    // An open container's node: owned here until its container ends and it
    // joins its parent, except the root, which m_Root owns throughout.
    struct COpenNode {
        CCFNode* node = nullptr;
        std::unique_ptr<CCFNode> owned;
    };

    // How many properties the last node of a type finished with, at each of
    // the first few depths: files repeat their shapes, so a new node gets
    // that much room at once and seldom grows or shrinks.
    static constexpr size_t kShapeTypes = 32;
    static constexpr size_t kShapeDepths = 16;
    // The slot of a type at a depth, or null beyond the first few.
    size_t* LastPropertyCount(int32_t type, size_t depth);
    size_t m_LastPropertyCounts[kShapeTypes][kShapeDepths] = {};

    std::unique_ptr<CCFNode> m_Root;
    std::vector<COpenNode> m_Open;
    CCFNode* m_Current = nullptr;
    std::vector<CParamGroup> m_Groups;
    // Plain pointers into the tree, valid while the builder owns the root.
    std::multimap<int32_t, CCFNode*> m_ScriptBuffers;
    // Hashed: a file may hold a hundred thousand components. The components
    // of one buffer stay in the order they were read.
    std::unordered_map<CGUID, std::vector<CCFNode*>, CGUIDHash> m_ComponentsByBuffer;
    // Most files never ask for a component by id: the id table is filled
    // from the tree built so far only when one does, and kept up from then.
    bool m_IndexingById = false;
    CGuidPointerTable<CCFNode> m_ComponentsById;
};
