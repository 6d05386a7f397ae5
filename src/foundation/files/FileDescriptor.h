// One open file descriptor, closed when its owner goes. Moving hands it on.
#pragma once

#include <unistd.h>

#include <utility>

class CFileDescriptor {
public:
    CFileDescriptor() = default;
    explicit CFileDescriptor(int fd) : m_Fd(fd) {}
    ~CFileDescriptor() { Close(); }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    CFileDescriptor(CFileDescriptor&& other) noexcept : m_Fd(other.Release()) {}
    CFileDescriptor& operator=(CFileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Close();
            m_Fd = other.Release();
        }
        return *this;
    }

    int Get() const { return m_Fd; }
    bool IsOpen() const { return m_Fd >= 0; }
    // The descriptor, no longer closed by this object.
    int Release() { return std::exchange(m_Fd, -1); }
    // Closes now; false when closing reported a failure.
    bool Close()
    {
        const int fd = Release();
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_Fd = -1;
};
