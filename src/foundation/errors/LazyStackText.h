// A call stack kept as return addresses when it is taken and turned into
// text the first time the text is read: raising a failure costs a walk of
// the stack, never symbol lookups. Lives inside the object that keeps it, so
// building and copying allocate nothing; reading the text from several
// threads at once is safe.
#pragma once

#include <atomic>
#include <cstddef>

class CLazyStackText {
public:
    static constexpr int kMaxFrames = 32;
    static constexpr size_t kTextBytes = 1024;

    CLazyStackText() = default;
    CLazyStackText(const CLazyStackText& other) { CopyFrom(other); }
    CLazyStackText& operator=(const CLazyStackText& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    // Takes the calling thread's stack; any text made before is dropped.
    void Capture();
    // The stack as CaptureStackText writes it; "" when nothing was captured.
    const char* GetText() const;

private:
    void CopyFrom(const CLazyStackText& other);

    void* m_Frames[kMaxFrames];
    int m_FrameCount = 0;
    // Set once the text is made; the text never changes after that.
    mutable std::atomic<bool> m_Ready{true};
    mutable char m_Text[kTextBytes] = {};
};
