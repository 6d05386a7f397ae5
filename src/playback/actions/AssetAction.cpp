/*
 * Carries out commands on one asset. Execute checks the argument array and picks the branch, and
 * the branches that read arguments check their own count before reading the first one. The result
 * is true for the two commands that set a property and false for the rest, unknown commands
 * included.
 */
#include "playback/actions/AssetAction.h"

#include "foundation/errors/ZVException.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/attributes/AttributeList.h"
#include "properties/commands/ActionParameter.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"

bool CAssetAction::Execute(int32_t command, const CAttribute* arguments, int32_t count, int32_t /*extra*/,
                           IVAssetResolver* resolver)
{
    // A null array is accepted with a count of zero, which is enough for a detach.
    if (count < 0 || (count > 0 && !arguments))
        ZV_THROW(kErrorGeneric);
    switch (command) {
        case kCommandSetPropertyByReference:
            return SetPropertyByReference(arguments, count, resolver);
        case kCommandSetProperty:
            ZV_CHECK(count == 2, kErrorGeneric);
            m_Asset->SetPropertyByName(arguments[0].RefString(), arguments[1]);
            return true;
        case kCommandLoadSource:
            LoadSource(arguments, count);
            return false;
        case kCommandDetach:
            m_Asset->Detach();
            return false;
        case kCommandFireEvent:
            FireEvent(arguments, count);
            return false;
        default:
            return false;
    }
}

bool CAssetAction::SetPropertyByReference(const CAttribute* arguments, int32_t count, IVAssetResolver* resolver)
{
    ZV_CHECK(count == 2, kErrorGeneric);
    const CString& name = arguments[0].RefString();
    const CAttribute& value = arguments[1];
    // A plain value is set directly; a list of three stands for a value that is looked up now,
    // when the command runs.
    if (value.GetType() != EATTRIBUTELIST) {
        m_Asset->SetPropertyByName(name, value);
        return true;
    }
    const CAttributeList& reference = value.RefAttributeList();
    ZV_CHECK(reference.GetCount() == 3, kErrorGeneric);
    const CActionParameter parameter(resolver, reference[0], reference[1].RefString(), reference[2].RefString());
    const CAttribute current = parameter.GetValue();
    // An empty result leaves the property as it was, and the command still answers true.
    if (current.GetType() != EEMPTY)
        m_Asset->SetPropertyByName(name, current);
    return true;
}

void CAssetAction::LoadSource(const CAttribute* arguments, int32_t count)
{
    ZV_CHECK(count == 1 || count == 2, kErrorGeneric);
    const CString& source = arguments[0].RefString();
    // The inverse of the second argument: true gives false, while false or no argument gives true.
    const bool flag = count == 1 || !arguments[1].RefBool();
    // Loads into the slide the asset shows, when it runs a clock of its own.
    const int32_t slideIndex =
        m_Asset->HasTimeContext() && m_Asset->IsActive() ? m_Asset->GetTreeNode()->GetCurrentSlideIndex() : 0;
    CPresentationData* host = m_Asset->GetPresentation();
    ZV_CHECK(host != nullptr, kErrorGeneric);
    host->LoadAsync(m_Asset, source, slideIndex, flag);
}

void CAssetAction::FireEvent(const CAttribute* arguments, int32_t count)
{
    ZV_CHECK(count == 1, kErrorGeneric);
    const CString& name = arguments[0].RefString();
    CPresentationData* host = m_Asset->GetPresentation();
    // A missing presentation and a missing registry both end as null, so one check covers them.
    CEventController* registry = host ? host->GetEventRegistry() : nullptr;
    ZV_CHECK(registry != nullptr, kErrorGeneric);
    // The name becomes an id through the same registry that dispatches the event.
    registry->DispatchEvent(CEvent(m_Asset->GetId(), registry->GetEventId(name)));
}
