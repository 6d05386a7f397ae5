// A source loaded into one of the presentation's assets while it plays.
#include <memory>
#include <string>

#include "components/media/Video.h"
#include "foundation/bytes/Stream.h"
#include "foundation/errors/IOException.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/errors/ZVException.h"
#include "foundation/net/Connection.h"
#include "foundation/net/OriginPolicy.h"
#include "foundation/net/URL.h"
#include "foundation/threads/Profiler.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/ICECoordinator.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationLoader.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/attributes/Attribute.h"
#include "properties/commands/InterpreterCoordinator.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"

namespace {

// Both codes have the top bit set, so they turn negative when the error event carries them as
// signed integers: 0x800438BB arrives as -2147206981.
constexpr uint32_t kErrorUnreachable = 0x800438d2u;
constexpr uint32_t kErrorInputOutput = 0x800438BBu;

// The values index the counter array below, so the two lists must keep the same order.
enum Scope { kAll, kOpenConnection, kGetInputStream, kAsyncLoad };

// Counters live as long as the process, one per stretch timed.
CProfileCounter& Counter(Scope scope)
{
    static CProfileCounter counters[] = {
        CProfileCounter(CString(u"CPresentation::DoAsynchronousLoad::All")),
        CProfileCounter(CString(u"CPresentation::DoAsynchronousLoad::OpenConnection")),
        CProfileCounter(CString(u"CPresentation::DoAsynchronousLoad::GetInputStream")),
        CProfileCounter(CString(u"CPresentation::DoAsynchronousLoad::AsyncLoad")),
    };
    return counters[scope];
}

}  // namespace

// False means the URL is not a known media kind and the caller should go on to load it as content;
// no coordinator gives the same answer. A media file meeting an asset of another kind throws
// instead, which keeps the caller from opening it as content.
bool CPresentation::LoadMediaIntoAsset(CVAsset& asset, const CURL& url)
{
    IInterpreterCoordinator* coordinator = GetInterpreterCoordinator();
    const int32_t kind = coordinator ? coordinator->GetAssetTypeForPath(url.GetLocalPath()) : 0;
    if (kind == 0)
        return false;
    // A media file is not content to add below the asset: its interpreter
    // points a component of its own kind at it.
    if (asset.GetTypeCode() != kind) {
        const std::string why = GetComponentTypeName(static_cast<uint32_t>(kind)).ToUtf8() +
                                " file, and the asset is a " +
                                GetComponentTypeName(static_cast<uint32_t>(asset.GetTypeCode())).ToUtf8();
        ZV_THROW_DETAIL(kErrorCoordinatorAssetType, "a media file fills a component of its own kind", why.c_str());
    }
    CAsset* component = asset.GetRealAsset();
    ZV_CHECK(component != nullptr, kErrorGeneric, "an asset without its component");
    // The existing component is filled in place, so the asset keeps its identity and its
    // component.
    coordinator->CreateComponentFromURL(url, component, 0);
    // A video given a new source plays from it, whatever its last load did.
    if (auto* video = dynamic_cast<CVideo*>(component))
        video->Reload();
    // The media path returns without reaching the loader, so completion is announced here. The
    // event carries the resolved URL, not the source text as it was given.
    CEvent complete(asset.GetId(), kEventOnLoadComplete);
    complete.SetParameter(CString(u"loadSource"), CAttribute(url.GetURL()));
    QueueNotification(complete);
    return true;
}

// Tries the media path first, then opens a stream and hands it to the loader. Failures caught here
// become a load error event on the asset, except cancelled ones, which end silently.
void CPresentation::DoAsynchronousLoad(CVAsset* asset, const CString& source, int32_t slideIndex, bool flag)
{
    CProfileScope whole(Counter(kAll));
    ZV_CHECK(asset != nullptr, kErrorGeneric, "a load into no asset");
    // Copied up front, outside the try block, because both the load request and the error event
    // need it.
    const CGUID targetId = asset->GetId();
    uint32_t errorCode = 0;
    try {
        const CURL url = CURL::CreateRelative(m_BaseURL, source);
        // The origin check precedes the media path as well as the connection, so a refused source
        // is never opened by either.
        ZV_CHECK(GetOriginPolicy()->AllowsMediaRead(url), kErrorOutsideOrigin,
                 "a source the presentation may not reach");
        if (LoadMediaIntoAsset(*asset, url))
            return;
        std::unique_ptr<CConnection> connection;
        {
            CProfileScope scope(Counter(kOpenConnection));
            connection = CConnection::CreateForURL(url);
            ZV_CHECK(connection != nullptr, kErrorUnreachable, "no connection for the source");
        }
        std::unique_ptr<CInputStream> stream;
        {
            CProfileScope scope(Counter(kGetInputStream));
            // The stream is asked for once to see that there is one, and only then detached, so
            // the load can outlive the connection.
            ZV_CHECK(connection->GetInputStream() != nullptr, kErrorUnreachable, "no stream for the source");
            // The load owns the stream alone; the connection goes here in every case.
            stream = connection->DetachInputStream();
            ZV_CHECK(stream != nullptr, kErrorUnreachable, "a stream its connection keeps");
        }
        // The time parent is the asset itself if it has a time context, otherwise the one its tree
        // node reports. If there is neither, the id stays as constructed.
        CGUID timeParentId;
        if (asset->HasTimeContext())
            timeParentId = targetId;
        else if (CVAsset* timeParent = asset->GetTreeNode()->GetTimeParent())
            timeParentId = timeParent->GetId();
        {
            CProfileScope scope(Counter(kAsyncLoad));
            CAssetLoadRequest request;
            // Releasing the pointer and setting the ownership flag go together: from here the
            // request, not this function, answers for the stream.
            request.stream = stream.release();
            request.ownsStream = 1;
            // The request points at local ids, which last only as long as this block's
            // surroundings, so they must not be read after the load call has returned unless
            // copied.
            request.targetId = &targetId;
            request.timeParentId = &timeParentId;
            request.assignNewIds = 1;
            request.recordValue = slideIndex;
            request.reuseByContent = flag ? 1 : 0;
            m_Loader->LoadAsynchronouslyIntoAsset(request);
        }
        return;
    } catch (const CIOException&) {
        // A load its run's end cancelled tells no one.
        if (IsCancelledFailure())
            return;
        // An input or output failure is reported under one fixed code, while the branch below
        // passes on the code the exception carries.
        errorCode = kErrorInputOutput;
        LogMediaFailure(LOG_LOADER, u"CPresentation::DoAsynchronousLoad", source, MediaReasonOfCurrentFailure());
    } catch (const CZVExceptionClass& error) {
        if (IsCancelledFailure())
            return;
        errorCode = error.GetCode();
        LogMediaFailure(LOG_LOADER, u"CPresentation::DoAsynchronousLoad", source, MediaReasonOfCurrentFailure());
    }
    // Only a caught, uncancelled failure gets this far, since each successful path has already
    // returned. The event is dispatched directly, whereas the media path queues its completion.
    CEvent event(targetId, kEventOnLoadError);
    event.SetParameter(CString(u"errorCode"), CAttribute(static_cast<int32_t>(errorCode)));
    m_EventController->DispatchEvent(event);
}
