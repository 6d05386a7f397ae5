// The body of an http(s) address, read from any offset, for a reader that
// jumps about in a file (a demultiplexer looking for an index at its end).
// The first request asks for the body from byte 0 as a range: a server that
// takes ranges answers 206, and each later jump that reading on cannot reach
// closes the transfer and asks again from the new offset. A server that
// answers 200 is read in order: a jump forward reads through, a jump back
// asks for the whole body again and reads up to the offset. A transfer that
// ends before the end it announced (its range's last byte, or the size) is a
// broken transfer, never the end of the body: it raises; a part that ends
// where its range said, short of the body's end, is followed by a request
// for the rest. Answers that do not fit together (a part not asked for,
// another size) refuse the server for good: every later read fails at once. Nothing past the announced end is handed
// on. One transfer at a time: the one under way is closed before the next is asked for. Every request is a
// CInetInputStream, so each goes through the installed transport and its redirect and origin checks; nothing of the
// body is held here.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/net/InetInputStream.h"
#include "foundation/net/URL.h"

class CSeekableInetStream {
public:
    // A jump forward up to this far reads on rather than asking again.
    static constexpr int64_t kReadOnBytes = 64 * 1024;

    CSeekableInetStream() = default;
    CSeekableInetStream(const CSeekableInetStream&) = delete;
    CSeekableInetStream& operator=(const CSeekableInetStream&) = delete;

    // Before Open: every request must stay at the address's origin.
    void KeepWithinOrigin() { m_KeepWithinOrigin = true; }
    // Asks for the body (once per stream); fails as CInetInputStream::Open.
    void Open(const CURL& url);

    // Up to count bytes from the position: the number read, 0 only at the
    // end of the body. A failed, aborted or broken-off transfer, or a server
    // whose answers do not fit together (another size, a range not asked
    // for), raises CIOException or CZVExceptionClass.
    int32_t Read(void* buffer, int32_t count);
    // Moves the position; the transfer follows at the next read. False for
    // a position before the start or past the end of a body of known size.
    bool Seek(int64_t position);
    int64_t Tell() const { return m_Position; }
    // The body's size; -1 when the server did not say.
    int64_t GetSize() const { return m_Size; }
    // Whether the server answered a range with 206.
    bool TakesRanges() const { return m_TakesRanges; }
    CString GetContentType() const { return m_ContentType; }
    // Requests made so far, the first included.
    int32_t GetRequests() const { return m_Requests; }

    // From any thread: ends the transfer under way (a blocked read or open
    // returns its failure at once) and fails every later one.
    void Abort();

private:
    // Closes the transfer under way, then asks from firstByte (-1: the
    // whole body, without a range).
    void Request(int64_t firstByte);
    // Takes what the answer says of where its body starts and of the size.
    void TakeAnswer(CInetInputStream& transfer, int64_t firstByte);
    // Brings the transfer to the position; false when the body ends first.
    bool Reach();
    // Reads from the transfer at its offset, never past the end its answer
    // announced; 0 at the end of a body of unknown length. A transfer that
    // ends before the end it announced fails.
    int32_t ReadTransfer(void* buffer, int32_t count);
    [[noreturn]] void Fail(const char* reason);
    // Fails, and every later read with it: the server's answers do not fit
    // together, so nothing more is asked of it.
    [[noreturn]] void Refuse(const char* reason);

    CURL m_URL;
    bool m_KeepWithinOrigin = false;
    std::mutex m_Lock;  // Abort against the transfer being replaced
    std::unique_ptr<CInetInputStream> m_Transfer;
    std::atomic<bool> m_Aborted{false};
    int64_t m_Position = 0;
    int64_t m_TransferAt = 0;    // the offset of the transfer's next byte
    int64_t m_TransferEnd = -1;  // where its body ends; -1 when it did not say
    int64_t m_Size = -1;
    bool m_TakesRanges = false;
    int32_t m_Requests = 0;
    const char* m_Refusal = nullptr;  // static text
    CString m_ContentType;
};
