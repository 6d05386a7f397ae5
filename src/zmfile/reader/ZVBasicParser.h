// The body walker of a media file: reads the records that follow the header
// and reports every container, value, behaviour parameter record and buffer
// payload to an IParseCallback.
//
// Byte budgets: each container is read within its own length, and so is each
// record's payload (cut at its container's end); a value that takes less than
// its record holds leaves the rest skipped, a buffer or font payload must be
// taken exactly, and a read past the budget fails with CIOException. Every count and size taken from the file is
// checked against the budget before anything is allocated.
//
// Depth: containers are walked with an explicit stack, never by recursion,
// so any nesting is safe. Values that contain values (value lists, typed
// values) are read recursively up to kMaxValueDepth levels; deeper nesting
// fails with the generic error.
//
// The derived classes supply the object-id form that the file header selects.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/values/GUID.h"
#include "zmfile/cf/CFBehaviorRecords.h"
#include "zmfile/cf/CFValueHolder.h"
#include "zmfile/reader/ParseCallback.h"
#include "zmfile/reader/RecordInput.h"

class ZVBasicParser {
public:
    static constexpr int32_t kMaxValueDepth = 64;
    // Progress is reported as a part of this total.
    static constexpr int32_t kProgressTotal = 30000;

    // Reads from the stream's current position; neither the stream nor the
    // callback is owned. The header values are those the header reader found.
    ZVBasicParser(CDataInputStream& stream, IParseCallback& callback, uint32_t revision, int32_t headerRecords,
                  uint32_t headerExtra);
    ZVBasicParser(const ZVBasicParser&) = delete;
    ZVBasicParser& operator=(const ZVBasicParser&) = delete;
    virtual ~ZVBasicParser() = default;

    // Walks the body up to the end of the root container and reads nothing
    // after it. The first record must be a counted container.
    void Parse();

    // Read one payload of a kind within the current budget; length is the
    // payload's declared length.
    void ReadValue(int32_t kind, uint32_t length, CCFValueHolder& out) { ReadValueAt(kind, length, out, 0); }
    // The same for a record of the body, with the rules of older revisions.
    void ReadValueByTag(uint16_t tag, int32_t kind, uint32_t length, CCFValueHolder& out);
    void ReadParamRecord(CCFParamRecord& record, uint32_t length);

    // Bytes that files below revision 4 leave out of their container lengths
    // for each object id.
    virtual uint32_t GetIdSizeCorrection() = 0;
    // These read from the parser's own input, handed in as the typed stream.
    virtual void ReadObjectId(CRecordInput& stream, CGUID& out) = 0;
    virtual void ReadStringList(CRecordInput& stream, CCFWideStringArray& out);
    // An int32 byte count n and n / 2 UTF-16 units; returns n + 4.
    virtual int64_t ReadSizedString(CRecordInput& stream, CCFWideString& out);

    uint32_t GetRevision() const { return m_Revision; }
    int32_t GetHeaderRecordCount() const { return m_HeaderRecords; }
    uint32_t GetHeaderExtra() const { return m_HeaderExtra; }

private:
    struct CContainerEntry {
        uint16_t tag;
        uint64_t left;  // bytes of this container left after its open child
        uint32_t count;
    };

    void OpenContainer(uint16_t tag, uint64_t length);
    void ReadRecord(uint16_t tag, int32_t kind, uint32_t length);
    void ReadValueAt(int32_t kind, uint32_t length, CCFValueHolder& out, int32_t depth);
    // A record of a fixed-size kind whose bytes are all in the read-ahead
    // window, decoded in place; false (nothing read) for any other record,
    // which then takes the general path.
    bool ReadWholeScalar(uint16_t tag, int32_t kind, uint32_t length, CCFValueHolder& out);
    void ReadValueList(CCFValueHolder& out, int32_t depth);
    void ReadPayload(int32_t kind, uint32_t length);
    // Progress goes to the callback each time its value changes: the first
    // report is 0, and the bytes between changes are passed over with one
    // comparison per record.
    void ReportProgress()
    {
        if (m_Input.GetConsumed() - m_RootStart >= m_NextProgressCheck)
            ReportProgressChange();
    }
    void ReportProgressChange();
    int32_t ProgressAt(uint64_t consumed) const;

    IParseCallback& m_Callback;
    uint32_t m_Revision;
    int32_t m_HeaderRecords;
    uint32_t m_HeaderExtra;
    CRecordInput m_Input;
    std::vector<CContainerEntry> m_Stack;
    uint64_t m_RootLength = 0;
    uint64_t m_RootStart = 0;
    int32_t m_LastProgress = -1;
    uint64_t m_NextProgressCheck = 0;
};
