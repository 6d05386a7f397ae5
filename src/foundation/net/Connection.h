// Connections turn a CURL into streams. CConnection::Create picks the kind
// by the URL's scheme, written in lower case: "file", "http"/"https" and
// "rfile" (data appended to a file); the memory connection is made directly.
// Streams open on first request and are then held: asking again returns the
// same stream. A caller that hands the input stream to another owner detaches
// it first; otherwise the connection frees its streams when it is deleted.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "foundation/bytes/FileStream.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "foundation/net/InetInputStream.h"
#include "foundation/net/URL.h"

class CConnection {
public:
    explicit CConnection(const CURL& url) : m_URL(url) {}
    virtual ~CConnection() = default;
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    // Raises CIOException for any other scheme ("HTTP", "mailto", "memory"
    // ...). Opens nothing.
    static std::unique_ptr<CConnection> Create(const CURL& url);
    static std::unique_ptr<CConnection> CreateForURL(const CURL& url) { return Create(url); }

    virtual const CURL& GetURL() const { return m_URL; }
    // Where the input stream's bytes come from: the connection's URL, or,
    // once a web stream is open, the address its redirects ended at.
    virtual CURL GetFinalURL() const { return m_URL; }
    virtual CInputStream* GetInputStream() = 0;
    // Null where the scheme has no output.
    virtual COutputStream* GetOutputStream() = 0;
    virtual CString GetLocalPath() = 0;
    // Hands the held input stream to the caller; the next GetInputStream
    // opens a new one. Null from connections whose stream is part of them.
    [[nodiscard]] virtual std::unique_ptr<CInputStream> DetachInputStream() { return nullptr; }
    virtual void Close() {}
    // From another thread while the owner keeps the connection: ends a
    // transfer under way, so that a blocked open or read fails at once.
    // Connections to local files have nothing to end.
    virtual void Abort() {}
    // Before the first stream: redirects must stay at the address's origin.
    // Only web connections follow redirects.
    virtual void KeepWithinOrigin() {}

protected:
    CURL m_URL;
};

// "file": the local file named by the URL.
class CFileConnection : public CConnection {
public:
    using CConnection::CConnection;
    // Raises CIOException when the file cannot be read.
    CInputStream* GetInputStream() override;
    // Creates or truncates the file; raises CIOException when it cannot.
    COutputStream* GetOutputStream() override;
    CString GetLocalPath() override { return m_URL.GetLocalPath(); }
    [[nodiscard]] std::unique_ptr<CInputStream> DetachInputStream() override { return std::move(m_Input); }

private:
    std::unique_ptr<CFileInputStream> m_Input;
    std::unique_ptr<CFileOutputStream> m_Output;  // declared last: freed first
};

// "http" and "https": the body of the address, read as it arrives.
class CHTTPConnection : public CConnection {
public:
    using CConnection::CConnection;
    // Raises CZVExceptionClass (generic failure) when the address cannot be
    // opened; nothing is kept then, so asking again tries again.
    CInputStream* GetInputStream() override;
    COutputStream* GetOutputStream() override { return nullptr; }
    // The path after the host, not a file-system path.
    CString GetLocalPath() override { return m_URL.GetPath(); }
    [[nodiscard]] std::unique_ptr<CInputStream> DetachInputStream() override;
    void Close() override;
    void Abort() override;
    void KeepWithinOrigin() override { m_KeepWithinOrigin = true; }
    CURL GetFinalURL() const override { return m_FinalURL.GetURL().IsEmpty() ? m_URL : m_FinalURL; }

private:
    std::unique_ptr<CInetInputStream> m_Input;
    CURL m_FinalURL;  // kept when the stream is handed on
    bool m_KeepWithinOrigin = false;
    std::mutex m_AbortLock;                   // Abort against the stream coming and going
    CInetInputStream* m_Reachable = nullptr;  // the stream an abort reaches, while opening too
    bool m_Aborted = false;
};

// "rfile": data appended to a local file. The file ends with a 16-byte
// trailer: at -16 the 32-bit little-endian offset of the data, at -12 four
// bytes this reader ignores, at -8 the marker "ZEVROPRO". The input stream
// starts at the offset and runs to the end of the file, trailer included.
class CRFileConnection : public CConnection {
public:
    static constexpr char kMarker[9] = "ZEVROPRO";
    static constexpr int32_t kTrailerSize = 16;

    using CConnection::CConnection;
    // Raises CIOException when the file cannot be read, does not end with the
    // marker, or names an offset outside the data before the trailer.
    CInputStream* GetInputStream() override;
    // Raises CIOException: appended data is read only.
    COutputStream* GetOutputStream() override;
    // The path of the URL read as a "file" URL.
    CString GetLocalPath() override;
    [[nodiscard]] std::unique_ptr<CInputStream> DetachInputStream() override { return std::move(m_Input); }

private:
    std::unique_ptr<CFileInputStream> m_Input;
};

// "memory://": written bytes are readable at once through the input side.
class CMemoryConnection : public CConnection {
public:
    CMemoryConnection();
    CInputStream* GetInputStream() override { return m_Memory.GetInputStream(); }
    COutputStream* GetOutputStream() override { return m_Memory.GetOutputStream(); }
    CString GetLocalPath() override { return m_URL.GetURL(); }

private:
    CMemoryIOStream m_Memory{1000};
};
