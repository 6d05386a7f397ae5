// Opening presentations: streams, addresses and the built-in presentation.
// The manager's presentations, active id and pending loads belong to the
// control thread, so the work runs there while the caller waits.
#include <memory>

#include "foundation/errors/FailureText.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/net/Connection.h"
#include "foundation/net/OriginPolicy.h"
#include "foundation/net/URLText.h"
#include "foundation/threads/StartupMarks.h"
#include "playback/player/Player.h"
#include "playback/presentation/Presentation.h"
#include "properties/attributes/Attribute.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/EventTargets.h"

void CPlayer::RunOpening(const std::function<void()>& work)
{
    bool ran = false;
    const bool handled = RunOnControlThread([&] {
        ran = true;
        work();
    });
    if (ran)
        return;
    // Without a control thread the caller's is the only one.
    ZV_CHECK(!handled && GetController() == nullptr, kErrorNoController, "the control thread took no opening");
    work();
}

int32_t CPlayer::OpenStreamHere(CInputStream* stream, const CString& url, bool synchronous)
{
    MarkStartup("open");
    const int32_t id = m_PresentationManager.CreatePresentation();
    ZV_CHECK(id != 0, kErrorPresentation, "no presentation made to open");
    CPresentation* presentation = m_PresentationManager.GetPresentation(id);
    ZV_CHECK(presentation != nullptr, kErrorPresentation, "the new presentation is not registered");
    ZV_CHECK(presentation->GetEventRegistry() != nullptr, kErrorPresentation, "the new presentation has no registry");
    {
        std::lock_guard lock(m_SettingsLock);
        presentation->SetOriginPolicy(m_OriginPolicy ? m_OriginPolicy : COriginPolicy::ForSource(url));
    }
    if (m_LoadBuiltIn && m_BuiltInPresentation) {
        CEvent progress(g_GlobalEventTarget, kEventOnCommand);
        progress.SetParameter(CString(u"internalCmdCmd"), CAttribute(u"progress"));
        progress.SetParameter(CString(u"internalCmdParam"), CAttribute(u"0"));
        m_BuiltInPresentation->DispatchEvent(progress);
    }
    // The player hears the load's progress and end.
    for (int32_t eventId : {kEventOnLoadProgress, kEventOnLoadError, kEventOnLoadComplete})
        presentation->GetEventRegistry()->AddListener(presentation->GetGuid(), eventId, &m_LoadEventSink);
    try {
        m_PresentationManager.Load(id, stream, url, synchronous);
    } catch (...) {
        // A presentation that did not load is none: the open fails whole.
        m_PresentationManager.DestroyPresentation(id);
        throw;
    }
    MarkStartup("opened");
    return id;
}

int32_t CPlayer::OpenStream(CInputStream* stream, const CString& url, int32_t flags)
{
    return OpenStreamNamed(stream, url, url, flags);
}

int32_t CPlayer::OpenStreamNamed(CInputStream* stream, const CString& url, const CString& name, int32_t flags)
{
    try {
        int32_t id = 0;
        RunOpening([&] { id = OpenStreamHere(stream, url, (flags & 1) != 0); });
        return id;
    } catch (...) {
        ZV_LOG(LOG_PLAYER, u"PLAYER: OpenStream failed for %s: %s", name.GetText(), CurrentFailureText().GetText());
    }
    return 0;
}

int32_t CPlayer::OpenURL(const CString& url, int32_t flags)
{
    try {
        CString base;
        std::shared_ptr<COriginPolicy> policy;
        {
            std::lock_guard lock(m_SettingsLock);
            base = m_BaseURL;
            policy = m_OriginPolicy;
        }
        // An address is opened as it was decided on, escapes and all:
        // combining it with the base would decode it a second time.
        const std::u16string text = url.ToU16String();
        const CURL address = URLSchemeOf(text).empty() ? CURL(base, url) : CURL(url);
        std::unique_ptr<CConnection> connection = CConnection::Create(address);
        ZV_CHECK(connection != nullptr, kErrorOpenURL, "no connection for the address");
        CInputStream* stream = connection->GetInputStream();
        ZV_CHECK(stream != nullptr, kErrorOpenURL, "no stream for the address");
        // The bytes came from where the redirects ended: that is the
        // presentation's origin and the base its references resolve against.
        const CURL source = connection->GetFinalURL();
        if (policy && source.GetURL() != address.GetURL())
            policy->FollowRedirect(source.GetURL());
        const bool synchronous = (flags & 1) != 0;
        // An asynchronous load owns its stream, so the connection lets go of it;
        // a stream that is part of its connection is copied out of reach, so
        // such connections load synchronously only.
        std::unique_ptr<CInputStream> detached;
        if (!synchronous) {
            detached = connection->DetachInputStream();
            ZV_CHECK(detached != nullptr, kErrorOpenURL, "a stream that cannot outlive its connection");
            stream = detached.get();
        }
        const int32_t id = OpenStreamNamed(stream, source.GetURL(), url, flags);
        if (id != 0)
            static_cast<void>(detached.release());  // the manager has it now
        return id;
    } catch (...) {
        ZV_LOG(LOG_PLAYER, u"PLAYER: OpenURL failed for %s: %s", url.GetText(), CurrentFailureText().GetText());
    }
    return 0;
}

void CPlayer::LoadBuiltInPresentation(CInputStream* stream)
{
    RunOpening([&] {
        const int32_t id = m_PresentationManager.CreatePresentation();
        ZV_CHECK(id != 0, kErrorPresentation, "no built-in presentation made");
        m_BuiltInPresentationId = id;
        if (CPresentation* builtIn = m_PresentationManager.GetPresentation(id))
            builtIn->SetOriginPolicy(COriginPolicy::ForProgram());
        m_PresentationManager.Load(id, stream, CString(), true);
        m_BuiltInPresentation = m_PresentationManager.GetPresentation(id);
    });
}
