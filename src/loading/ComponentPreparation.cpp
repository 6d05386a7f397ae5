#include "loading/ComponentPreparation.h"

#include <utility>

#include "loading/AssetActivator.h"
#include "zmfile/cf/CFNode.h"

CComponentPreparation::CComponentPreparation(IInstanceRecordMaker& records, size_t batch)
    : m_Records(records), m_Batch(batch > 0 ? batch : 1)
{
    m_Outbox.reserve(m_Batch);
}

CComponentPreparation::~CComponentPreparation() = default;

void CComponentPreparation::OnComponentFinished(const CCFNode& node)
{
    m_Outbox.push_back(&node);
    if (m_Outbox.size() < m_Batch)
        return;
    std::lock_guard hold(m_HandOverLock);
    m_HandedOver.insert(m_HandedOver.end(), m_Outbox.begin(), m_Outbox.end());
    m_Outbox.clear();
}

void CComponentPreparation::OnComponentChanging(const CCFNode& node)
{
    std::lock_guard hold(m_ReadLock);
    m_Changed.insert(&node);
    m_AnyStale = true;
}

void CComponentPreparation::OnTreeDiscarded()
{
    m_Outbox.clear();
    std::lock_guard hold(m_ReadLock);
    m_Discarded = true;
    m_AnyStale = true;
    std::lock_guard handOver(m_HandOverLock);
    m_HandedOver.clear();
}

void CComponentPreparation::PrepareFinished()
{
    std::lock_guard hold(m_ReadLock);
    if (m_Discarded)
        return;
    std::vector<const CCFNode*> batch;
    {
        std::lock_guard handOver(m_HandOverLock);
        batch.swap(m_HandedOver);
    }
    const CTextSharing::CUse sharing(m_Texts);
    for (const CCFNode* node : batch) {
        // The builder may be changing it right now: the activation converts
        // it once the read is over.
        if (m_Changed.count(node) != 0)
            continue;
        CPrepared prepared;
        prepared.node = node;
        try {
            if (node->HasProperty(kCFPropSourceId)) {
                prepared.result.record = m_Records.MakeInstanceRecord(*node);
                if (!prepared.result.record)
                    continue;  // the activation raises it in its place
            } else {
                prepared.result.source = CAssetActivator::PrepareSource(*node);
            }
        } catch (...) {
            continue;  // the activation meets it again in its place
        }
        m_Prepared.push_back(std::move(prepared));
    }
}

bool CComponentPreparation::Take(const CCFNode& node, CResult& result)
{
    // Taken in list order: the front is the next one's, or none is.
    if (m_Prepared.empty() || m_Prepared.front().node != &node)
        return false;
    CPrepared next = std::move(m_Prepared.front());
    m_Prepared.pop_front();
    // Most loads change nothing they handed over: no lock per take then.
    if (m_AnyStale.load(std::memory_order_acquire)) {
        std::lock_guard hold(m_ReadLock);
        if (m_Discarded || m_Changed.count(&node) != 0)
            return false;
    }
    result = std::move(next.result);
    return true;
}

void CComponentPreparation::Forget(const CCFNode& node)
{
    // The same mark as the builder's, made on the control thread.
    OnComponentChanging(node);
}

void CComponentPreparation::Clear()
{
    m_Prepared.clear();
    m_Prepared.shrink_to_fit();
    m_Texts.Clear();
}
