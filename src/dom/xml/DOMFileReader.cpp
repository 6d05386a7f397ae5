/*
 * Reads an opened local file or a web connection to its end into a memory stream and reports to
 * its listeners on the thread that calls Load(). The busy flag admits one load at a time and makes
 * the destructor wait for it. The lock also guards the connection and the abort flag, through
 * which another thread can end a transfer. Failures become error codes, while a listener's
 * CDOMLoadStopped passes through to the caller of Load().
 */
#include "dom/xml/DOMFileReader.h"

#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/net/Connection.h"

CDOMFileReader::CDOMFileReader(CAllowedAddress address, const CDOMLoadLimits& limits)
    : m_Address(std::move(address)), m_Limits(limits)
{
}

CDOMFileReader::~CDOMFileReader()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Idle.wait(lock, [this] { return !m_Busy; });
}

void CDOMFileReader::AddListener(IDOMFileLoaderListener* listener)
{
    m_Listeners.Remove(listener);
    m_Listeners.Add(listener);
}

void CDOMFileReader::RemoveListener(IDOMFileLoaderListener* listener)
{
    m_Listeners.Remove(listener);
}

void CDOMFileReader::Notify(void (IDOMFileLoaderListener::*operation)())
{
    for (CListenerIterator<IDOMFileLoaderListener> it(m_Listeners); !it.IsDone(); it.Next())
        ((*it)->*operation)();
}

void CDOMFileReader::NotifyProgress()
{
    for (CListenerIterator<IDOMFileLoaderListener> it(m_Listeners); !it.IsDone(); it.Next())
        it->OnLoadProgress(m_BytesRead);
}

void CDOMFileReader::NotifyError(int32_t code)
{
    for (CListenerIterator<IDOMFileLoaderListener> it(m_Listeners); !it.IsDone(); it.Next())
        it->OnLoadError(code);
}

void CDOMFileReader::ReleaseConnection()
{
    std::unique_ptr<CConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Only the move happens under the lock; the connection is destroyed after it is released.
        // From then on AbortConnection() finds none and cannot touch a dying object.
        connection = std::move(m_Connection);
    }
}

void CDOMFileReader::EndLoad()
{
    ReleaseConnection();
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Busy = false;
    // Notified with the lock still held: the destructor may be waiting, and could otherwise
    // destroy the condition variable before this call is done with it.
    m_Idle.notify_all();
}

void CDOMFileReader::Load()
{
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Idle.wait(lock, [this] { return !m_Busy; });
        m_Busy = true;
    }
    // Every way out lets go of the connection and ends the load.
    struct CEndLoad {
        // Runs on exceptions too, including a listener's stop; without it the busy flag would stay
        // set and the destructor would wait for ever.
        CDOMFileReader* reader;
        ~CEndLoad() { reader->EndLoad(); }
    } endLoad{this};
    m_BytesRead = 0;
    try {
        NotifyProgress();
        // Taken before the connection is opened, so the time spent connecting counts towards the
        // cap.
        const auto started = std::chrono::steady_clock::now();
        const CURL url(m_Address.url);
        CInputStream* input = nullptr;
        // Declared outside the branch because input points into it during the copy loop.
        std::unique_ptr<CFileInputStream> local;
        if (!IsWebURL(url)) {
            // Only the file the policy opened and checked: a path opened again
            // could lead elsewhere by now.
            ThrowIOExceptionIf(!m_Address.file.IsOpen(), m_Address.why);
            local = std::make_unique<CFileInputStream>(std::move(m_Address.file), m_Address.url);
            input = local.get();
        } else {
            CConnection* connection = nullptr;
            {
                std::unique_ptr<CConnection> made = CConnection::Create(url);
                if (m_Address.keepWithinOrigin)
                    made->KeepWithinOrigin();
                // Publishing the connection and testing the abort flag under one lock leaves no
                // gap: an earlier abort is applied here, and a later one finds m_Connection set.
                std::lock_guard<std::mutex> lock(m_Lock);
                m_Connection = std::move(made);
                connection = m_Connection.get();
                if (m_Aborted)
                    connection->Abort();
            }
            // Called without the lock, so AbortConnection() can get in while this waits for the
            // server.
            input = connection->GetInputStream();
        }
        COutputStream* output = m_Data.GetOutputStream();
        char buffer[kChunkBytes];
        int32_t count = 0;
        do {
            count = input->Read(buffer, kChunkBytes);
            // A server that sends without end must not fill the memory, nor
            // one that trickles keep the load alive for ever.
            ZV_CHECK(count <= m_Limits.maxBytes - m_BytesRead, kErrorXmlDocumentTooLarge,
                     "an XML document over the size cap");
            ZV_CHECK(std::chrono::steady_clock::now() - started <= m_Limits.maxDuration, kErrorXmlLoadTimeLimit,
                     "an XML load over the time cap");
            // Write may take only part of the chunk, so the rest is offered again from where it
            // stopped.
            for (int32_t written = 0; written < count;)
                written += output->Write(buffer + written, count - written);
            m_BytesRead += count;
            // The final read of 0 bytes is reported as well: 2500 bytes in full chunks give 1024,
            // 2048, 2500 and 2500 again.
            NotifyProgress();
        } while (count > 0);
        Notify(&IDOMFileLoaderListener::OnLoadComplete);
    } catch (const CIOException&) {
        if (NoteFailure())
            NotifyError(-1);
    } catch (const CZVExceptionClass& error) {
        if (NoteFailure())
            NotifyError(static_cast<int32_t>(error.GetCode()));
    }
}

bool CDOMFileReader::NoteFailure()
{
    {
        // An abort is the owner's choice, not a failure of the document.
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Aborted)
            return false;
    }
    if (IsCancelledFailure())
        return false;
    LogMediaFailure(LOG_LOADER, u"CDOMFileReader::Load", m_Address.url, MediaReasonOfCurrentFailure());
    return true;
}

void CDOMFileReader::AbortConnection()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Stays set for the life of the reader, so a later web load is aborted as soon as its
    // connection is made. A local file has no connection and is ended by a listener that throws.
    m_Aborted = true;
    if (m_Connection)
        m_Connection->Abort();
}
