/*
 * Takes one load from its stream to finished content in a presentation. The caller sets the
 * stream, then the load thread if there is one, and only then the activator, because creating the
 * activator looks at whether a thread is set. Once the tree is parsed, Realize turns it into
 * components and instance records, and Activate puts these into the whole presentation or below a
 * target asset. For a threaded load the completion report drives both steps, and a failure in them
 * goes out as an error event instead. An ended flag makes the first error or completion the last
 * report answered.
 */
#include "playback/presentation/PresentationLoadData.h"

#include "foundation/bytes/Stream.h"
#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/AssetActivator.h"
#include "loading/CanonicalLoadThread.h"
#include "loading/ComponentPreparation.h"
#include "playback/library/LibraryActivationTarget.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationData.h"
#include "playback/presentation/PresentationSettingsTarget.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetCache.h"
#include "playback/vasset/VAssetMediator.h"
#include "properties/attributes/Attribute.h"
#include "properties/containers/StateRestore.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/ids/PropertyTable.h"

namespace {

// The loader writes the load's id into its reports under this same name. If the two constants
// differ, MatchesLoad rejects the reports and the load never finishes.
const char16_t kLoaderIdParameter[] = u"_loaderID";

}  // namespace

CPresentationLoadData::CPresentationLoadData(int32_t loaderId, CPresentation* presentation)
    : m_LoaderId(loaderId), m_Presentation(presentation)
{
}

CPresentationLoadData::~CPresentationLoadData()
{
    // Reset by hand because the destructor's body runs before member destruction: left to the
    // member order, the wait would come only after ReleaseStream had deleted the stream the thread
    // reads.
    m_LoadThread.reset();
    ReleaseStream();
}

void CPresentationLoadData::SetStream(CInputStream* stream, bool ownsStream)
{
    m_Stream = stream;
    m_OwnsStream = ownsStream;
    // Kept as a copy, since Realize lets go of an owned stream before the completion event is sent
    // with this path as its "loadSource".
    m_Source = stream ? stream->GetPath() : CString();
}

void CPresentationLoadData::CreateActivator(bool reuseByContent)
{
    m_LibraryTarget = std::make_unique<CLibraryActivationTarget>(*m_Presentation->GetLibrary());
    m_Activator = std::make_unique<CAssetActivator>(m_Presentation->GetActivationHost(), m_LibraryTarget.get(),
                                                    &m_RecordMaker, reuseByContent);
    // The control thread waits while the file is read: it converts then.
    if (m_LoadThread) {
        // A load without a thread leaves this null, and the progress and Realize steps then skip
        // it. The sink has to be in place before the thread starts to fill the loader, so the
        // activator is created ahead of the start.
        m_Preparation = std::make_unique<CComponentPreparation>(m_RecordMaker);
        m_CanonicalLoader.SetComponentSink(m_Preparation.get());
        m_Activator->SetPreparation(m_Preparation.get());
    }
}

void CPresentationLoadData::SetLoadThread(std::unique_ptr<CCanonicalLoadThread> thread)
{
    m_LoadThread = std::move(thread);
}

void CPresentationLoadData::StopThread()
{
    ZV_CHECK(m_LoadThread != nullptr, kErrorEmptyPointer, "a load stopped without a thread");
    if (m_Stream)
        m_LoadThread->Stop();
}

// May be called again at no cost: both fields are cleared, so the destructor finds nothing to
// delete after Realize or an error has been here. A stream that is not owned is only forgotten.
// The null stream also tells StopThread to leave the thread alone.
void CPresentationLoadData::ReleaseStream()
{
    if (m_OwnsStream)
        delete m_Stream;
    m_Stream = nullptr;
    m_OwnsStream = false;
}

void CPresentationLoadData::Realize()
{
    // Parsing is over by now, so the file need not stay open during activation. A stream owned by
    // the caller stays set.
    if (m_OwnsStream)
        ReleaseStream();
    ZV_CHECK(m_Activator != nullptr, kErrorEmptyPointer, "a load realized without an activator");
    CCFNode* root = m_CanonicalLoader.GetRoot();
    ZV_CHECK(root != nullptr, kErrorGeneric, "a load realized without a tree");
    m_Activator->Activate(*root);
    // Only after the activator has run, because it was given this preparation to work with.
    if (m_Preparation)
        m_Preparation->Clear();
}

void CPresentationLoadData::SetAssetTarget(const CGUID& targetId, const CGUID& timeParentId, bool assignNewIds,
                                           int32_t recordValue, bool attachToTarget)
{
    m_AssetMode = true;
    m_TargetId = targetId;
    m_TimeParentId = timeParentId;
    m_AssignNewIds = assignNewIds;
    m_RecordValue = recordValue;
    m_AttachToTarget = attachToTarget;
}

void CPresentationLoadData::SetAlternateSource(CEvent& event) const
{
    // Carries the zero id until ActivateIntoAsset has set the field, so it belongs after a
    // successful activation.
    event.SetParameter(CString(u"AlternateSource"), CAttribute(m_AlternateSource));
}

// Needs Realize first, which fills the activator with the settings and instances used here. The
// check flag matters only for a load into an asset.
void CPresentationLoadData::Activate(bool check)
{
    if (m_AssetMode) {
        ActivateIntoAsset(check);
        return;
    }
    CPresentationSettingsTarget settings(*m_Presentation);
    m_Activator->ApplySettings(settings);
    m_Presentation->SetInstanceList(m_Activator->TakeInstanceList());
    m_Presentation->InstantiateWithVersion(static_cast<int32_t>(m_CanonicalLoader.GetRevision()));
}

void CPresentationLoadData::ActivateIntoAsset(bool check)
{
    ZV_CHECK(m_Activator != nullptr, kErrorEmptyPointer, "a load activated without an activator");
    CAssetActivator::InstanceList& list = m_Activator->GetInstanceList();
    // Gives the records their place below the target and answers the id of the new top instance.
    // That id is later compared with the first record, used to find the created instance and sent
    // to listeners.
    m_AlternateSource = ReidentifyInstances(list, m_Activator->GetPresentationGuid(), m_Activator->GetSourceGuid(),
                                            m_TargetId, m_TimeParentId, m_AssignNewIds, nullptr);
    CVAsset* target = m_Presentation->GetAssetMediator().FindById(m_TargetId);
    // All the checks come before anything is instantiated, so a refused load adds no content to
    // the presentation. Without check, a missing target is tolerated and the content is simply not
    // attached.
    if (check) {
        ZV_CHECK(target != nullptr, kErrorNoTarget, "the asset loaded into is gone");
        const CMemento* memento = target->GetMemento();
        const uint32_t targetType = static_cast<uint32_t>(memento ? memento->GetTypeCode() : target->GetTypeCode());
        if (!IsAttachable(targetType, static_cast<uint32_t>(m_Activator->GetRootTypeCode()))) {
            // Cleared so that GetAlternateSource does not name an instance that was never made.
            m_AlternateSource = CGUID();
            ZV_THROW(kErrorNotAttachable, "the loaded content may not go below the asset");
        }
    }
    CStateApplyRequest request(m_RecordValue, m_TimeParentId, nullptr,
                               static_cast<int32_t>(m_CanonicalLoader.GetRevision()));
    request.SetFlags(check, m_AttachToTarget);
    if (check) {
        ZV_CHECK(!list.empty() && list.front()->GetProperties().GetGuid(kPropertyId) == m_AlternateSource,
                 kErrorNotAttachable, "the loaded content's first instance is not the new one");
        // A target with no clock of its own and none above it gives the new
        // content none to run on: the root's takes it. A target with a clock
        // keeps the content on that clock, as a child attached there would be.
        if (m_TimeParentId.IsNull()) {
            if (auto* first = dynamic_cast<CVAssetCache*>(list.front().get()))
                first->GetSlideStates().timeParentId = CPresentation::GetRootAssetId();
        }
    }
    m_Presentation->InstantiateFromInstanceList(&list, request);
    // The new instance exists only after the instantiation above, so it is looked up by id here
    // rather than taken from the records.
    if (m_AttachToTarget && target) {
        CVAsset* instance = m_Presentation->GetAssetMediator().FindById(m_AlternateSource);
        if (instance)
            instance->MakeDynamic(target);
    }
}

bool CPresentationLoadData::MatchesLoad(const CEvent& event) const
{
    // A report without the parameter belongs to no load.
    const CAttribute* id = event.FindParameter(CString(kLoaderIdParameter));
    return id && id->AsLong() == m_LoaderId;
}

void CPresentationLoadData::Fire(const CEvent& report, int32_t eventId, const int32_t* errorCode)
{
    // Copying keeps the report's own parameters, so whatever the thread attached reaches the
    // public listeners too. An error code is written only when the caller passes one; otherwise
    // the report's stays as it came.
    CEvent event(report);
    event.SetId(eventId);
    event.SetParameter(CString(u"loadSource"), CAttribute(m_Source));
    if (errorCode)
        event.SetParameter(CString(u"errorCode"), CAttribute(*errorCode));
    event.SetTarget(m_AssetMode ? m_TargetId : m_Presentation->GetGuid());
    m_Presentation->GetEventRegistry()->DispatchEvent(event);
}

// A load ends once: reports arriving after its error or its completion (the
// loading thread may still post one) are not this load's any more.
bool CPresentationLoadData::OnLoadProgress(const CEvent& event)
{
    if (!MatchesLoad(event) || m_Ended)
        return false;
    ZV_CHECK(m_Stream != nullptr, kErrorGeneric, "progress of a load without a stream");
    // Before the report: a listener may end the load.
    if (m_Preparation)
        m_Preparation->PrepareFinished();
    Fire(event, kEventOnLoadProgress, nullptr);
    return false;
}

bool CPresentationLoadData::OnLoadError(const CEvent& event)
{
    if (!MatchesLoad(event) || m_Ended)
        return false;
    ZV_CHECK(m_Stream != nullptr, kErrorGeneric, "an error of a load without a stream");
    // Set before the event goes out, since listeners run inside Fire and a further report for this
    // load must already be ignored by then.
    m_Ended = true;
    Fire(event, kEventOnLoadError, nullptr);
    ReleaseStream();
    return false;
}

bool CPresentationLoadData::OnLoadComplete(const CEvent& event)
{
    if (!MatchesLoad(event) || m_Ended)
        return false;
    ZV_CHECK(m_Stream != nullptr, kErrorGeneric, "a completion of a load without a stream");
    m_Ended = true;
    int32_t errorCode = 0;
    try {
        Realize();
        // Asset loads are checked here because the target may have gone while the thread was
        // reading. In that case kErrorNoTarget, 0x8004578e, is thrown, caught below and sent as
        // the signed value -2147199090 in "errorCode".
        Activate(m_AssetMode);
        if (m_AssetMode) {
            // Listeners see the new content from the next frame on.
            CEvent complete(event);
            complete.SetId(kEventOnLoadComplete);
            complete.SetParameter(CString(u"loadSource"), CAttribute(m_Source));
            complete.SetTarget(m_TargetId);
            SetAlternateSource(complete);
            m_Presentation->QueueNotification(complete);
        } else {
            Fire(event, kEventOnLoadComplete, nullptr);
        }
        return false;
    } catch (const CZVExceptionClass& error) {
        errorCode = static_cast<int32_t>(error.GetCode());
    } catch (const CZevroException&) {
        // A malformed tree (a missing or mistyped property) has no code of its own.
        errorCode = static_cast<int32_t>(kErrorGeneric);
    }
    // Outside the try block, so an exception from a listener here travels on to the loader, which
    // retires the load and rethrows.
    Fire(event, kEventOnLoadError, &errorCode);
    return false;
}
