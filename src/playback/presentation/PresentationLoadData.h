// One load of a presentation's stream: the stream, the canonical loader that
// parses it, the load thread (none for a load on the caller's thread) and the
// activator that turns the parsed tree into the presentation's content. It
// answers the thread's reports, which reach it on the control thread, with
// the public "onLoadProgress", "onLoadError" and "onLoadComplete".
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "loading/CanonicalLoader.h"
#include "playback/vasset/VAssetCache.h"

class CAssetActivator;
class CCanonicalLoadThread;
class CEvent;
class CInputStream;
class CLibraryActivationTarget;
class CPresentation;

class CPresentationLoadData {
public:
    CPresentationLoadData(int32_t loaderId, CPresentation* presentation);
    CPresentationLoadData(const CPresentationLoadData&) = delete;
    CPresentationLoadData& operator=(const CPresentationLoadData&) = delete;
    // Waits for the load thread first: it reads the stream and fills the loader.
    ~CPresentationLoadData();

    // The stream's path becomes the reported source.
    void SetStream(CInputStream* stream, bool ownsStream);
    // An activator for the presentation's library and data.
    void CreateActivator(bool reuseByContent);
    void SetLoadThread(std::unique_ptr<CCanonicalLoadThread> thread);

    // Lets go of an owned stream, then makes the parsed tree's components,
    // buffers and instance records (without an activator -1).
    void Realize();
    // Applies the file's settings, hands the presentation the instance list
    // and builds its tree at the file's revision.
    void Activate(bool check);

    // The thread's reports; each answers false. Without a stream (released
    // by an error report) 0x80004005.
    bool OnLoadProgress(const CEvent& event);
    bool OnLoadError(const CEvent& event);
    // A failure of the system's own family becomes "onLoadError" with its
    // code (the generic failure for a malformed tree).
    bool OnLoadComplete(const CEvent& event);

    // Stops the thread and waits for it (without one -1). Once the stream is
    // released the thread has sent its last report, and stopping would touch
    // the freed stream: then the destructor's wait is enough.
    void StopThread();

    int32_t GetLoaderId() const { return m_LoaderId; }
    CCanonicalLoader& GetCanonicalLoader() { return m_CanonicalLoader; }
    CCanonicalLoadThread* GetLoadThread() const { return m_LoadThread.get(); }
    CInputStream* GetStream() const { return m_Stream; }
    const CString& GetSource() const { return m_Source; }

private:
    bool MatchesLoad(const CEvent& event) const;
    // A copy of the report under the public id, with "loadSource", sent now.
    void Fire(const CEvent& report, int32_t eventId, const int32_t* errorCode);
    void ReleaseStream();

    int32_t m_LoaderId;
    CPresentation* m_Presentation;
    bool m_AssetMode = false;
    CGUID m_TargetId;
    CCanonicalLoader m_CanonicalLoader;
    CVAssetCacheMaker m_RecordMaker;
    std::unique_ptr<CLibraryActivationTarget> m_LibraryTarget;
    std::unique_ptr<CAssetActivator> m_Activator;
    bool m_OwnsStream = false;
    CInputStream* m_Stream = nullptr;
    CString m_Source;
    // Last, so it goes first.
    std::unique_ptr<CCanonicalLoadThread> m_LoadThread;
};
