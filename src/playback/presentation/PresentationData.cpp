/*
 * Turns calls on the activation host interface into calls on the one presentation behind it.
 * Nothing is cached here, so an answer follows the presentation's current state. Requests about
 * source assets and shared buffers take a second hop, through GetLibrary to the presentation's
 * library; the client-mode query goes to a free function instead. The presentation pointer is used
 * without a null test, so this object must not be called once the presentation is gone.
 */
#include "playback/presentation/PresentationData.h"

#include "components/asset/VAssetMediator.h"
#include "playback/library/Library.h"
#include "playback/presentation/EventPoster.h"
#include "playback/presentation/Presentation.h"
#include "properties/containers/ClientMode.h"

void CPresentationData::AddTrackedListener(ITrackedObjectListener* listener)
{
    m_Presentation->GetTrackedObject().AddListener(listener);
}

CEventController* CPresentationData::GetEventRegistry()
{
    return m_Presentation->GetEventRegistry();
}
CTimeManager* CPresentationData::GetTimeManager()
{
    return m_Presentation->GetTimeManager();
}
void* CPresentationData::GetCreationObject()
{
    // The creation object is the presentation's owner, passed on untyped: a caller has to know its
    // real type to use it.
    return m_Presentation->GetOwner();
}
CFontCache* CPresentationData::GetFontCache()
{
    return m_Presentation->GetFontCache();
}
int32_t CPresentationData::GetPresentationId()
{
    return m_Presentation->GetId();
}
IPlayerScriptHost* CPresentationData::GetRegistrationObject()
{
    return m_Presentation->GetScriptHost();
}
bool CPresentationData::IsClientModeSet()
{
    // The leading :: picks the free function; without it the name would resolve to this member,
    // which would then call itself without end.
    return ::IsClientModeSet();
}

int32_t CPresentationData::GetPlayerNumber()
{
    return m_Presentation->GetHostId();
}

void CPresentationData::PostLoadEvent(const CEvent& event)
{
    // The sink is asked for on each call, so an event posted before there is one is dropped here,
    // not kept for later.
    if (IEventPoster* sink = m_Presentation->GetLoadEventSink())
        sink->PostLoadEvent(event, m_Presentation->GetId());
}

void CPresentationData::QueueAttachment(CEvent event)
{
    m_Presentation->QueueAttachment(std::move(event));
}
void CPresentationData::QueueDetachment(CEvent event)
{
    m_Presentation->QueueDetachment(std::move(event));
}
void CPresentationData::QueueNotification(const CEvent& event)
{
    m_Presentation->QueueNotification(event);
}
void CPresentationData::ProcessPendingChanges()
{
    m_Presentation->ProcessPendingAttachments();
}

void CPresentationData::LoadAsync(CVAsset* asset, const CString& source, int32_t slideIndex, bool flag)
{
    m_Presentation->DoAsynchronousLoad(asset, source, slideIndex, flag);
}

IVAssetMediator* CPresentationData::GetMediator()
{
    return m_Presentation->GetMediator();
}

void CPresentationData::ClearHoverHistory()
{
    m_Presentation->ClearHoverHistory();
}

void CPresentationData::ForgetHoverTarget(CAsset* component)
{
    m_Presentation->ForgetHoverTarget(component);
}

CEventDispatch* CPresentationData::GetEventDispatch()
{
    return m_Presentation->GetEventDispatch();
}

bool CPresentationData::HandleCommand(int32_t command, CVAsset* asset, const CAttribute* arguments, int32_t count)
{
    return m_Presentation->HandleCommand(command, asset, arguments, count);
}

CVAsset* CPresentationData::FindAsset(const CGUID& id)
{
    IVAssetMediator* mediator = m_Presentation->GetMediator();
    // Null means either no mediator or no asset with this id; a caller cannot tell the two apart.
    return mediator ? mediator->FindById(id) : nullptr;
}

CLibrary* CPresentationData::GetLibrary()
{
    return m_Presentation->GetLibrary();
}

IVAssetMediator* CPresentationData::GetLibraryMediator()
{
    // The library is itself a mediator, so an id looked up through this pointer is sought among
    // the source assets, not among the live ones behind GetMediator.
    return GetLibrary();
}

CVAsset* CPresentationData::AddSourceAsset(CAsset* component)
{
    // Like the three library calls below, this needs the presentation to have its library already,
    // as the pointer is used untested.
    return GetLibrary()->AddSourceAsset(component);
}

bool CPresentationData::AddSourceAssetFromMemento(const CGUID& id, const CGUID& bufferId, const CMementoPtr& memento)
{
    return GetLibrary()->AddSourceAssetFromMemento(id, bufferId, memento);
}

bool CPresentationData::FindDuplicateBuffer(CSharedBuffer* buffer, ZVSharedPtr<CAsset>& component)
{
    return GetLibrary()->FindDuplicateBuffer(buffer, component);
}

bool CPresentationData::CacheBuffer(const ZVSharedPtr<CAsset>& component, const CGUID& bufferId, bool deduplicate)
{
    return GetLibrary()->CacheBuffer(component, bufferId, deduplicate);
}

std::shared_ptr<CMediaLoads> CPresentationData::GetMediaLoads()
{
    return m_Presentation->GetMediaLoads();
}

std::shared_ptr<COriginPolicy> CPresentationData::GetOriginPolicy()
{
    return m_Presentation->GetOriginPolicy();
}

IInterpreterCoordinator* CPresentationData::GetInterpreterCoordinator()
{
    return m_Presentation->GetInterpreterCoordinator();
}
