// Copies the resource an address names (a local file the origin policy
// opened, "http", "https") into memory in chunks of 1024 bytes, telling its listeners the bytes read so
// far after each chunk, then completion or an error code: -1 for a failed
// connection or stream, the system's code for its other failures. A
// resource larger than the size cap, or a transfer longer than the time
// cap, ends in an error of its own. No completion follows an error.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "dom/xml/DOMListeners.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "foundation/errors/ZVException.h"
#include "foundation/net/OriginPolicy.h"
#include "foundation/objects/ListenerList.h"

class CConnection;

// The resource is larger than the size cap.
constexpr uint32_t kErrorXmlDocumentTooLarge = ModuleErrorCode(15520);
// The transfer ran longer than the time cap.
constexpr uint32_t kErrorXmlLoadTimeLimit = ModuleErrorCode(15521);

struct CDOMLoadLimits {
    int32_t maxBytes = 16 * 1024 * 1024;
    std::chrono::milliseconds maxDuration{std::chrono::minutes(5)};
};

// Thrown through a load by a listener that wants it to end at once; the
// reader passes it on after letting go of its connection.
struct CDOMLoadStopped {};

class CDOMFileReader {
public:
    static constexpr int32_t kChunkBytes = 1024;
    static constexpr int32_t kReservedBytes = 1000;

    // The address as the origin policy allowed it: a web one (no redirect
    // leaving its origin when it says so), or a local file it opened, which
    // is read from that descriptor and never opened again by its path.
    explicit CDOMFileReader(CAllowedAddress address, const CDOMLoadLimits& limits = {});
    // Waits for a load under way to end.
    ~CDOMFileReader();
    CDOMFileReader(const CDOMFileReader&) = delete;
    CDOMFileReader& operator=(const CDOMFileReader&) = delete;

    // Adding a listener again moves it to the end.
    void AddListener(IDOMFileLoaderListener* listener);
    void RemoveListener(IDOMFileLoaderListener* listener);

    // Reads the whole resource (one load at a time).
    void Load();
    // The bytes read, as one stream whose position is kept between uses.
    CInputStream* GetStream() { return m_Data.GetInputStream(); }
    // From any thread: ends the transfer of a load under way, or the one a
    // load about to open makes.
    void AbortConnection();

private:
    void Notify(void (IDOMFileLoaderListener::*operation)());
    void NotifyProgress();
    void NotifyError(int32_t code);
    void ReleaseConnection();
    void EndLoad();
    // Inside a catch: logs why the load failed and answers true; a cancel
    // (aborted by the owner, or its run ended) logs nothing and answers
    // false, and the listeners are not told.
    bool NoteFailure();

    CListenerList<IDOMFileLoaderListener> m_Listeners;
    int32_t m_BytesRead = 0;
    CMemoryIOStream m_Data{kReservedBytes};
    CAllowedAddress m_Address;
    CDOMLoadLimits m_Limits;
    std::mutex m_Lock;  // the connection against AbortConnection; the busy flag
    std::condition_variable m_Idle;
    bool m_Busy = false;
    bool m_Aborted = false;
    std::unique_ptr<CConnection> m_Connection;
};
