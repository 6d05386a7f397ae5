// A stream buffer over a connected socket, for reading (mode 1) or writing
// (mode 2), so that iostreams can sit on a socket.
#pragma once

#include <streambuf>
#include <vector>

class CSockStream : public std::streambuf {
public:
    enum EMode { kIn = 1, kOut = 2 };

    CSockStream(int handle, int bufferSize, EMode mode);
    ~CSockStream() override;

    EMode GetMode() const { return m_Mode; }

protected:
    std::streamsize showmanyc() override;
    int_type underflow() override;
    int_type uflow() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    int_type pbackfail(int_type c) override;
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool Fill();
    bool Flush();
    void SetBlocking(bool blocking);

    int m_Handle;
    EMode m_Mode;
    std::vector<char> m_Buffer;
};
