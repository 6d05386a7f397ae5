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
class CComponentPreparation;
class CEvent;
class CInputStream;
class CLibraryActivationTarget;
class CPresentation;

class CPresentationLoadData {
public:
    static constexpr uint32_t kErrorNoTarget = 0x8004578eu;
    static constexpr uint32_t kErrorNotAttachable = 0x8004578au;

    CPresentationLoadData(int32_t loaderId, CPresentation* presentation);
    CPresentationLoadData(const CPresentationLoadData&) = delete;
    CPresentationLoadData& operator=(const CPresentationLoadData&) = delete;
    // Waits for the load thread first: it reads the stream and fills the loader.
    ~CPresentationLoadData();

    // The stream's path becomes the reported source.
    void SetStream(CInputStream* stream, bool ownsStream);
    // An activator for the presentation's library and data. With a load
    // thread set, the components the thread finishes are converted at each
    // progress report, ahead of the activation.
    void CreateActivator(bool reuseByContent);
    void SetLoadThread(std::unique_ptr<CCanonicalLoadThread> thread);
    // Loads into the target asset instead of the whole presentation; the new
    // content runs on the time parent's clock (none: the zero id).
    void SetAssetTarget(const CGUID& targetId, const CGUID& timeParentId, bool assignNewIds, int32_t recordValue,
                        bool attachToTarget);

    // Lets go of an owned stream, then makes the parsed tree's components,
    // buffers and instance records (without an activator -1).
    void Realize();
    // Applies the file's settings, hands the presentation the instance list
    // and builds its tree at the file's revision. Into an asset: the records
    // are re-identified below the target and instantiated, and the new
    // instance becomes a dynamic child of the target; with check a missing
    // target raises 0x8004578e, content that may not go below it 0x8004578a.
    void Activate(bool check);
    // "AlternateSource": the id of the instance an asset load made.
    void SetAlternateSource(CEvent& event) const;
    const CGUID& GetAlternateSource() const { return m_AlternateSource; }
    bool IsAssetMode() const { return m_AssetMode; }

    // The thread's reports; each answers false. Those of another load, and
    // any after this load's error or completion, are ignored; otherwise a
    // load without a stream raises 0x80004005.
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
    void ActivateIntoAsset(bool check);
    bool MatchesLoad(const CEvent& event) const;
    // A copy of the report under the public id, with "loadSource", sent now.
    void Fire(const CEvent& report, int32_t eventId, const int32_t* errorCode);
    void ReleaseStream();

    int32_t m_LoaderId;
    CPresentation* m_Presentation;
    bool m_AssetMode = false;
    CGUID m_TargetId;
    CGUID m_TimeParentId;
    CGUID m_AlternateSource;
    bool m_AssignNewIds = false;
    bool m_AttachToTarget = false;
    int32_t m_RecordValue = 0;
    CCanonicalLoader m_CanonicalLoader;
    CVAssetCacheMaker m_RecordMaker;
    std::unique_ptr<CLibraryActivationTarget> m_LibraryTarget;
    std::unique_ptr<CAssetActivator> m_Activator;
    // Fed by the load thread: before it.
    std::unique_ptr<CComponentPreparation> m_Preparation;
    bool m_OwnsStream = false;
    // Its error or completion has been reported.
    bool m_Ended = false;
    CInputStream* m_Stream = nullptr;
    CString m_Source;
    // Last, so it goes first.
    std::unique_ptr<CCanonicalLoadThread> m_LoadThread;
};
