// Converts a threaded load's components on the control thread while the load
// thread still reads the file: the asset list's components reach it as the
// tree builder finishes them, and each progress report converts those that
// came since (a source into its memento, an instance into its record). The
// activation takes the results in list order and converts the rest itself,
// so what it makes and the order of its failures are as without this.
//
// Nothing prepared is seen before the activation takes it. A component the
// builder changes after it was handed over, or one the activation changes,
// is converted again; once the tree is discarded (a failed or stopped load,
// an older tree replaced by its conversion) nothing prepared is taken.
//
// Threads: the load thread calls the sink's three calls; the control thread
// calls the rest. A conversion holds a lock the builder takes before it
// changes or frees a component, so it never reads one being changed.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "foundation/text/TextSharing.h"
#include "loading/ActivationTargets.h"
#include "loading/AssetActivator.h"
#include "properties/containers/Memento.h"
#include "zmfile/reader/FinishedComponentSink.h"

class CComponentPreparation final : public IFinishedComponentSink {
public:
    // Handed over this many at a time: the load thread locks once per batch.
    static constexpr size_t kDefaultBatch = 64;

    // The maker is not owned; the activation's own.
    explicit CComponentPreparation(IInstanceRecordMaker& records, size_t batch = kDefaultBatch);
    CComponentPreparation(const CComponentPreparation&) = delete;
    CComponentPreparation& operator=(const CComponentPreparation&) = delete;
    ~CComponentPreparation() override;

    // Load thread.
    void OnComponentFinished(const CCFNode& node) override;
    void OnComponentChanging(const CCFNode& node) override;
    void OnTreeDiscarded() override;

    // Control thread: converts what was handed over since the last call.
    // A component that fails to convert is left to the activation, which
    // meets the same failure in its place.
    void PrepareFinished();
    // What was made from one component: an instance's record, or else a
    // source with what its activation reads from the node.
    struct CResult {
        std::unique_ptr<IInstanceRecord> record;
        CPreparedSource source;
    };
    // The node's prepared result, once; false when there is none. Taken once
    // the load thread is done with the tree (its completion). Only the
    // node's address is compared: the node itself is not read.
    bool Take(const CCFNode& node, CResult& result);
    // The node changed on the control thread: what was made from it is stale.
    void Forget(const CCFNode& node);
    // Lets go of every result not taken, and of the texts kept for sharing.
    void Clear();

private:
    struct CPrepared {
        const CCFNode* node = nullptr;
        CResult result;
    };

    IInstanceRecordMaker& m_Records;
    size_t m_Batch;
    // Load thread only: handed over in batches, so the load seldom locks.
    std::vector<const CCFNode*> m_Outbox;
    std::mutex m_HandOverLock;
    std::vector<const CCFNode*> m_HandedOver;
    // Held while converting; the builder takes it before a change or a free.
    std::mutex m_ReadLock;
    bool m_Discarded = false;
    // Control thread: the converted components' equal texts share one block.
    CTextSharing m_Texts;
    std::unordered_set<const CCFNode*> m_Changed;
    // Set with either of the two above; read without the lock.
    std::atomic<bool> m_AnyStale{false};
    // Control thread only (written under m_ReadLock), taken from the front.
    // A deque: its results stay where they were made as it grows.
    std::deque<CPrepared> m_Prepared;
};
