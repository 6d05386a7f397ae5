// What the loading tests stand on: canonical trees written as ".zm" bytes by
// the system's writer (with the header revision of choice), a memory stream
// over them, and a load event sink that keeps a copy of every report.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "WaitUntil.h"
#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/CanonicalLoadThread.h"
#include "loading/LoadEventSink.h"
#include "properties/attributes/Attribute.h"
#include "properties/events/Event.h"
#include "zmfile/ZmFileBuilder.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/writer/MediaFileSave.h"

namespace loadtest {

inline CGUID Id(uint32_t n)
{
    return CGUID(n, 0x10, 0x20, 0x30);
}

inline CCFNode& AddNode(CCFNode& parent, int32_t type)
{
    parent.AddChild(std::make_unique<CCFNode>(type));
    return *parent.GetChild(parent.GetChildCount() - 1);
}

inline CCFNode& AddComponent(CCFNode& list, int32_t typeCode, const CGUID& id)
{
    CCFNode& component = AddNode(list, kCFNodeComponent);
    component.SetProperty(kCFPropClassCode, CCFValueHolder(typeCode));
    component.SetProperty(kCFPropId, CCFValueHolder(id));
    return component;
}

// A type-6 root with a settings node and an asset list of groups.
inline std::unique_ptr<CCFNode> PresentationTree(int32_t groups)
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    AddNode(*root, kCFNodePresentationSettings).SetProperty(kCFPropVersion, CCFValueHolder(1));
    CCFNode& list = AddNode(*root, kCFNodeComponentList);
    for (int32_t i = 0; i < groups; ++i)
        AddComponent(list, kTypeGroup, Id(100 + i));
    return root;
}

// The writer's file with its header's revision replaced.
inline std::vector<uint8_t> WriteFile(const CCFNode& root, uint32_t revision = 6)
{
    CHeapByteBuffer buffer;
    CByteBufferOutputStream out(&buffer);
    WriteMediaFile(root, out, EMediaFileIds::kGuids);
    uint8_t* data = nullptr;
    int32_t size = 0;
    out.GetBuffer(data, size);
    std::vector<uint8_t> bytes(data, data + size);
    const std::vector<uint8_t> written = CZmFileBuilder().Header(1, 6).Data();
    const std::vector<uint8_t> wanted = CZmFileBuilder().Header(1, revision).Data();
    EXPECT_TRUE(bytes.size() > written.size() && std::equal(written.begin(), written.end(), bytes.begin()));
    std::copy(wanted.begin(), wanted.end(), bytes.begin());
    return bytes;
}

// A stream over a copy of the bytes.
class CMemoryInput {
public:
    explicit CMemoryInput(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)), m_Stream(&m_Buffer)
    {
        m_Stream.SetData(m_Bytes.data(), static_cast<int32_t>(m_Bytes.size()));
    }
    CInputStream* Get() { return &m_Stream; }

private:
    std::vector<uint8_t> m_Bytes;
    CFixedByteBuffer m_Buffer;
    CByteBufferInputStream m_Stream;
};

struct CPostedReport {
    int32_t id = 0;
    int32_t cookie = 0;
    CEvent event;
    float percentDone = -1.0f;  // -1 when the report had none
};

class CRecordingSink : public ILoadEventSink {
public:
    void PostLoadEvent(const CEvent& event, int32_t cookie) override
    {
        CPostedReport report{event.GetId(), cookie, event};
        if (const CAttribute* done = event.FindParameter(CString(u"percentDone")))
            report.percentDone = done->GetFloat();
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Reports.push_back(report);
    }
    std::vector<CPostedReport> Reports() const
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Reports;
    }

private:
    mutable std::mutex m_Lock;
    std::vector<CPostedReport> m_Reports;
};

// Called from a sink on the loading thread: holds the load there until the
// test has asked it to stop, so the stop meets a load still running however
// fast the file reads. False when no stop came before the deadline.
inline bool HoldUntilStopAsked(const CCanonicalLoadThread& thread)
{
    return WaitUntil([&] { return thread.IsStopRequested(); });
}

}  // namespace loadtest
