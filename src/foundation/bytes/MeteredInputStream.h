// Reads a length-prefixed section of a larger stream as a stream of its own.
//
// Reads pass through to the source while a byte budget lasts. The budget falls
// by the count asked for, whatever the source delivers. With truncate set (the
// default) a read is cut to the budget; without it a read may go past the
// section's end and the budget just drops to 0. SkipRest consumes whatever the
// reader left of the section so that the source stands at the next one.
#pragma once

#include "foundation/bytes/Stream.h"

class CMeteredInputStream : public CInputStream {
public:
    explicit CMeteredInputStream(CInputStream* source) : m_Source(source) {}
    // The source is left alone.
    ~CMeteredInputStream() override = default;
    CMeteredInputStream(const CMeteredInputStream&) = delete;
    CMeteredInputStream& operator=(const CMeteredInputStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    void Close() override { Source().Close(); }
    // True while some budget is left.
    bool IsOpen() override { return m_Remaining > 0; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(); }

    virtual void SetSource(CInputStream* source) { m_Source = source; }
    virtual CInputStream* GetSource() { return m_Source; }
    virtual void SetRemaining(uint32_t remaining) { m_Remaining = remaining; }
    virtual uint32_t GetRemaining() { return m_Remaining; }
    virtual bool GetTruncate() { return m_Truncate; }
    virtual void SetTruncate(bool truncate) { m_Truncate = truncate; }
    // Reads and drops the rest of the budget, in bounded pieces. Raises
    // CZVExceptionClass (generic failure) when the source ends first.
    virtual void SkipRest();

private:
    CInputStream& Source();

    CInputStream* m_Source;
    uint32_t m_Remaining = 0;
    bool m_Truncate = true;
};
