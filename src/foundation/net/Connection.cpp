/*
 * Opens streams on first request and keeps them until they are detached or the connection is
 * deleted. A web stream has two holders: the raw pointer that Abort uses is set before the
 * blocking open, the owning one only after it succeeded. m_AbortLock guards that raw pointer and
 * the abort flag, so that Abort can come from another thread.
 */
#include "foundation/net/Connection.h"

std::unique_ptr<CConnection> CConnection::Create(const CURL& url)
{
    CString scheme = url.GetScheme();
    if (scheme.EqualsWide(u"file"))
        return std::make_unique<CFileConnection>(url);
    if (scheme.EqualsWide(u"http") || scheme.EqualsWide(u"https"))
        return std::make_unique<CHTTPConnection>(url);
    if (scheme.EqualsWide(u"rfile"))
        return std::make_unique<CRFileConnection>(url);
    ThrowIOException();
}

// ---------------------------------------------------------------------------

CInputStream* CFileConnection::GetInputStream()
{
    if (!m_Input)
        m_Input = std::make_unique<CFileInputStream>(GetLocalPath());
    return m_Input.get();
}

COutputStream* CFileConnection::GetOutputStream()
{
    if (!m_Output)
        m_Output = std::make_unique<CFileOutputStream>(GetLocalPath(), false);
    return m_Output.get();
}

// ---------------------------------------------------------------------------

CInputStream* CHTTPConnection::GetInputStream()
{
    if (!m_Input) {
        auto stream = std::make_unique<CInetInputStream>();
        if (m_KeepWithinOrigin)
            stream->KeepWithinOrigin();
        {
            // An abort that came earlier is passed on to the new stream; a later one finds it
            // through m_Reachable. One lock around both steps leaves no gap between them.
            std::lock_guard<std::mutex> lock(m_AbortLock);
            if (m_Aborted)
                stream->Abort();
            m_Reachable = stream.get();
        }
        try {
            stream->Open(m_URL);
        } catch (...) {
            // The local stream is freed as the exception leaves, so Abort must lose its pointer
            // first.
            std::lock_guard<std::mutex> lock(m_AbortLock);
            m_Reachable = nullptr;
            throw;
        }
        m_FinalURL = stream->GetFinalURL();
        m_Input = std::move(stream);
    }
    return m_Input.get();
}

std::unique_ptr<CInputStream> CHTTPConnection::DetachInputStream()
{
    std::lock_guard<std::mutex> lock(m_AbortLock);
    // The caller may free the detached stream at any time, so an abort must no longer reach it.
    m_Reachable = nullptr;
    return std::move(m_Input);
}

void CHTTPConnection::Abort()
{
    std::lock_guard<std::mutex> lock(m_AbortLock);
    m_Aborted = true;
    if (m_Reachable)
        m_Reachable->Abort();
}

void CHTTPConnection::Close()
{
    if (m_Input)
        m_Input->Close();
}

// ---------------------------------------------------------------------------

CMemoryConnection::CMemoryConnection() : CConnection(CURL(CString(u"memory://"))) {}
