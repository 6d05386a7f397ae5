/*
 * Serves record reads from a window filled ahead from the source, while a byte budget limits how
 * far reading may go. Small requests are copied out of the window and large ones go directly to
 * the caller's memory, both through Deliver. Pull is the one place that reads the source. Deliver
 * and Discard report how much they got; the public calls charge the budget and decide whether a
 * shortfall is an error.
 */
#include "zmfile/reader/RecordInput.h"

#include <algorithm>
#include <climits>

namespace {

// Requests at least this long go straight into the caller's memory.
constexpr uint64_t kDirectBytes = CRecordInput::kWindowBytes / 2;

}  // namespace

CRecordInput::CRecordInput(CInputStream* source)
    : CDataInputStream(source), m_From(source), m_Window(new uint8_t[kWindowBytes])
{
    m_Pos = m_End = m_Window.get();
}

// Returns 0 at the end of the source. The request is capped because Read takes an int32, so
// callers must loop. m_Pulled also counts bytes still waiting in the window.
size_t CRecordInput::Pull(uint8_t* out, uint64_t count)
{
    ThrowIOExceptionIf(m_From == nullptr);
    auto asked = static_cast<int32_t>(std::min<uint64_t>(count, INT32_MAX));
    int32_t got = m_From->Read(out, asked);
    if (got <= 0)
        return 0;
    ThrowIOExceptionIf(got > asked);
    m_Pulled += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
}

// allowance is the budget before this call and must be at least count. It limits reading ahead, so
// the window does not take bytes beyond the budget. With 40 bytes buffered, a request for 100 and
// an allowance of 1000, 40 are copied, then the refill may ask for up to 960.
size_t CRecordInput::Deliver(uint8_t* out, uint64_t count, uint64_t allowance)
{
    size_t done = static_cast<size_t>(std::min<uint64_t>(count, Buffered()));
    if (done > 0)
        std::memcpy(out, m_Pos, done);
    m_Pos += done;
    allowance -= done;
    // From here on the window is empty.
    while (done < count) {
        uint64_t rest = count - done;
        size_t got;
        if (rest >= kDirectBytes) {
            // Bypassing the window keeps the byte order only because the window was emptied first.
            got = Pull(out + done, rest);
        } else {
            m_Pos = m_End = m_Window.get();
            got = Pull(m_Window.get(), std::min<uint64_t>(allowance, kWindowBytes));
            m_End += got;
            got = std::min<size_t>(got, static_cast<size_t>(rest));
            if (got > 0)
                std::memcpy(out + done, m_Pos, got);
            m_Pos += got;
        }
        if (got == 0)
            break;
        done += got;
        allowance -= got;
    }
    return done;
}

size_t CRecordInput::Discard(uint64_t count)
{
    size_t done = static_cast<size_t>(std::min<uint64_t>(count, Buffered()));
    m_Pos += done;
    while (done < count) {
        m_Pos = m_End = m_Window.get();
        // Asks for no more than is left to skip, so nothing needs to stay in the window and m_End
        // is not advanced.
        size_t got = Pull(m_Window.get(), std::min<uint64_t>(count - done, kWindowBytes));
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void CRecordInput::GetBytes(void* out, uint64_t count)
{
    CheckFits(count);
    size_t got = Deliver(static_cast<uint8_t*>(out), count, m_Budget);
    m_Budget -= got;
    ThrowIOExceptionIf(got != count, kEndsEarly);
}

void CRecordInput::Skip(uint64_t count)
{
    CheckFits(count);
    size_t got = Discard(count);
    m_Budget -= got;
    ThrowIOExceptionIf(got != count, kEndsEarly);
}

void CRecordInput::GetUnits(std::u16string& out, uint64_t count)
{
    CheckFits(2 * count);
    // Take what the window holds at once; beyond that, grow step by step as
    // units arrive, so that a count larger than the data allocates little.
    constexpr uint64_t kFirstStepUnits = 2048;
    while (count > 0) {
        // With 6000 bytes buffered the first chunk is up to 3000 units; with 100 buffered it is up
        // to 2048.
        auto chunk = static_cast<size_t>(std::min(count, std::max<uint64_t>(Buffered() / 2, kFirstStepUnits)));
        size_t start = out.size();
        out.resize(start + chunk);
        GetUnits(out.data() + start, chunk);
        count -= chunk;
    }
}

void CRecordInput::GetUnits(char16_t* out, uint64_t count)
{
    GetBytes(out, 2 * count);
    if constexpr (std::endian::native != std::endian::little) {
        for (uint64_t i = 0; i < count; ++i)
            out[i] = Load<uint16_t>(reinterpret_cast<const uint8_t*>(&out[i]));
    }
}

int32_t CRecordInput::Read(void* buffer, int32_t count)
{
    CheckStreamCount(count);
    uint64_t asked = static_cast<uint64_t>(count);
    // Unlike GetBytes, a request past the budget is cut short: asking for 10 with 4 left delivers
    // at most 4.
    size_t got = Deliver(static_cast<uint8_t*>(buffer), std::min(asked, m_Budget), m_Budget);
    m_Budget = asked >= m_Budget ? 0 : m_Budget - asked;
    return static_cast<int32_t>(got);
}

void CRecordInput::ReadExact(void* buffer, int32_t count)
{
    CheckStreamCount(count);
    GetBytes(buffer, static_cast<uint64_t>(count));
}

CDataInputStream& CRecordInput::Read(int64_t&)
{
    ThrowIOException();
}
