// What the load tests of the playback core share: a poster that keeps the
// load threads' reports until the test dispatches them, owned streams over
// writer-made files, and the presentations those files hold.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "loading/LoadFixtures.h"
#include "playback/presentation/EventPoster.h"
#include "properties/events/Event.h"

namespace playtest {

// Keeps the load threads' reports until the test dispatches them, as the
// control thread would.
class CQueueingPoster : public IEventPoster {
public:
    // The ids of "_onLoaderComplete" and "_onLoaderError": a load's last report.
    CQueueingPoster(int32_t completeId, int32_t errorId) : m_CompleteId(completeId), m_ErrorId(errorId) {}
    void PostLoadEvent(const CEvent& event, int32_t) override
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Reports.push_back(event);
        if (event.GetId() == m_CompleteId || event.GetId() == m_ErrorId)
            ++m_Finals;
        m_Changed.notify_all();
    }
    // The reports once this many loads have ended.
    std::vector<CEvent> WaitForEnds(int32_t count)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Changed.wait(hold, [&] { return m_Finals >= count; });
        return m_Reports;
    }

private:
    int32_t m_CompleteId;
    int32_t m_ErrorId;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<CEvent> m_Reports;
    int32_t m_Finals = 0;
};

// An owned stream over a writer-made file.
class COwnedInput : public CByteBufferInputStream {
public:
    explicit COwnedInput(std::vector<uint8_t> bytes) : CByteBufferInputStream(&m_Buffer), m_Bytes(std::move(bytes))
    {
        SetData(m_Bytes.data(), static_cast<int32_t>(m_Bytes.size()));
    }

private:
    CFixedByteBuffer m_Buffer;
    std::vector<uint8_t> m_Bytes;
};

inline std::unique_ptr<CCFNode> SizedPresentation()
{
    auto root = loadtest::PresentationTree(2);
    CCFNode& settings = *root->GetChild(0);
    settings.SetProperty(7, CCFValueHolder(int32_t{800}));
    settings.SetProperty(8, CCFValueHolder(int32_t{600}));
    return root;
}

// A component without its class code: the file reads, the activator finds
// the tree malformed.
inline std::unique_ptr<CCFNode> MalformedPresentation()
{
    auto root = loadtest::PresentationTree(0);
    CCFNode& list = *root->GetChild(1);
    loadtest::AddComponent(list, kTypeGroup, loadtest::Id(1)).RemoveProperty(kCFPropClassCode);
    return root;
}

inline int32_t IntParameter(const CEvent& event, const char16_t* name)
{
    const CAttribute* value = event.FindParameter(CString(name));
    return value ? value->AsLong() : -1;
}

// An owned stream over the writer's bytes of the tree.
inline CInputStream* OwnedFile(const CCFNode& tree)
{
    return new COwnedInput(loadtest::WriteFile(tree));
}

}  // namespace playtest
