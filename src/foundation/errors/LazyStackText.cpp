#include "foundation/errors/LazyStackText.h"

#include <cstring>
#include <mutex>

#include "foundation/errors/StackCapture.h"

namespace {

std::mutex& FillLock()
{
    static std::mutex* lock = new std::mutex;  // never destroyed: texts may be read at exit
    return *lock;
}

}  // namespace

void CLazyStackText::Capture()
{
    m_FrameCount = CaptureStackFrames(m_Frames, kMaxFrames);
    m_Text[0] = 0;
    m_Ready.store(m_FrameCount == 0, std::memory_order_release);
}

const char* CLazyStackText::GetText() const
{
    if (!m_Ready.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(FillLock());
        if (!m_Ready.load(std::memory_order_relaxed)) {
            FormatStackText(m_Frames, m_FrameCount, m_Text, sizeof m_Text);
            m_Ready.store(true, std::memory_order_release);
        }
    }
    return m_Text;
}

void CLazyStackText::CopyFrom(const CLazyStackText& other)
{
    // The frames never change once taken; the text is copied only when it is
    // complete, otherwise the copy makes its own when asked.
    m_FrameCount = other.m_FrameCount;
    std::memcpy(m_Frames, other.m_Frames, sizeof(void*) * static_cast<size_t>(m_FrameCount));
    const bool ready = other.m_Ready.load(std::memory_order_acquire);
    if (ready)
        std::memcpy(m_Text, other.m_Text, sizeof m_Text);
    else
        m_Text[0] = 0;
    m_Ready.store(ready, std::memory_order_release);
}
