// CAsset: behaviour parameters in the memento, and the other instances of
// the component that the presentation holds.
#include "components/asset/Asset.h"
#include "components/asset/VAssetMediator.h"
#include "foundation/errors/ZVException.h"
#include "properties/commands/ActivationHost.h"
#include "properties/containers/DynamicParamHolder.h"

namespace {

// The holder when the memento has parameters, else null.
CDynamicParamHolder* ParametersOf(CMemento& memento)
{
    // Asks before fetching, so reading, removing and clearing leave a memento without parameters
    // alone.
    return memento.HasDynamicParams() ? &memento.GetDynamicParams() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Behaviour parameters

void CAsset::AddParameter(const CBVSParam& parameter)
{
    ZV_CHECK(m_Memento, kErrorGeneric, "parameter added to a component without properties");
    // Goes to the holder directly, since ParametersOf would give null for a memento that has no
    // parameters yet.
    m_Memento->GetDynamicParams().Add(parameter);
}

void CAsset::RemoveParameter(const CString& name)
{
    ZV_CHECK(m_Memento, kErrorGeneric, "parameter removed from a component without properties");
    if (CDynamicParamHolder* parameters = ParametersOf(*m_Memento))
        parameters->Remove(name);
}

// Null means either no parameters at all or none of that name. The parameter returned can be
// changed through the pointer although this method is const.
CBVSParam* CAsset::FindParameter(const CString& name) const
{
    ZV_CHECK(m_Memento, kErrorGeneric, "parameter looked up in a component without properties");
    const CDynamicParamHolder* parameters = ParametersOf(*m_Memento);
    return parameters ? parameters->FindByName(name) : nullptr;
}

int32_t CAsset::GetParameterCount() const
{
    ZV_CHECK(m_Memento, kErrorGeneric, "parameters counted in a component without properties");
    const CDynamicParamHolder* parameters = ParametersOf(*m_Memento);
    return parameters ? parameters->GetCount() : 0;
}

CBVSParam* CAsset::GetParameterAt(int32_t index) const
{
    ZV_CHECK(m_Memento, kErrorGeneric, "parameter read from a component without properties");
    const CDynamicParamHolder* parameters = ParametersOf(*m_Memento);
    // The index is passed on as it is; null covers only a memento without parameters. Callers
    // should keep it from 0 to below GetParameterCount().
    return parameters ? &parameters->GetAt(index) : nullptr;
}

void CAsset::ClearParameters()
{
    ZV_CHECK(m_Memento, kErrorGeneric, "parameters cleared in a component without properties");
    if (CDynamicParamHolder* parameters = ParametersOf(*m_Memento))
        parameters->Clear();
}

// ---------------------------------------------------------------------------
// Other instances

namespace {

// Without a virtual asset the component could not be told from its siblings: the loops below would
// skip nothing and take its own entry for another instance.
IVAssetMediator* MediatorOf(IActivationHost* host, const CVAsset* asset)
{
    return host && asset ? host->GetMediator() : nullptr;
}

}  // namespace

int32_t CAsset::CountOtherInstances() const
{
    IVAssetMediator* mediator = MediatorOf(m_Host, m_VirtualAsset);
    if (!mediator)
        return 0;
    int32_t count = 0;
    for (const CVAsset* asset : mediator->FindAssets(m_VirtualAssetId))
        if (asset != m_VirtualAsset)
            ++count;
    return count;
}

// The index counts the other instances only, in FindAssets order, and matches CountOtherInstances.
// An index past the last one gives null.
CAsset* CAsset::GetOtherInstance(int32_t index) const
{
    IVAssetMediator* mediator = MediatorOf(m_Host, m_VirtualAsset);
    if (!mediator || index < 0)
        return nullptr;
    for (CVAsset* asset : mediator->FindAssets(m_VirtualAssetId)) {
        if (asset == m_VirtualAsset)
            continue;
        // With the list A, self, B and index 1, A lowers the index to 0, self is skipped without
        // counting, and B is loaded and returned.
        if (index-- == 0)
            return mediator->LoadRealAsset(asset);
    }
    return nullptr;
}

namespace {

// The class default counts as the current value too: writing an equal value
// would store it and announce a change that is none.
void WriteIfDifferent(CMemento* memento, int32_t propertyId, const CAttribute& value)
{
    // Callers pass the result of GetAssetMemento straight in, so an asset without a memento is
    // passed over here.
    if (!memento)
        return;
    const CAttribute* current = nullptr;
    if (memento->GetProperty(propertyId, current) && current && *current == value)
        return;
    memento->SetPropertyAndNotify(propertyId, value);
}

}  // namespace

// Spreads a value to the library definition and the sibling instances; the component's own
// property is not written here.
void CAsset::SetInstanceProperty(int32_t propertyId, const CAttribute& value)
{
    if (!m_Host || !m_VirtualAsset)
        return;
    // The definition in the library first, then the other live instances.
    if (IVAssetMediator* library = m_Host->GetLibraryMediator()) {
        CVAsset* source = library->FindById(m_VirtualAssetId);
        // The component may itself be the library's definition, and then there is no separate
        // source to write.
        if (source && source != m_VirtualAsset)
            WriteIfDifferent(library->GetAssetMemento(source), propertyId, value);
    }
    // A missing library only skips the step above, while a missing mediator ends the method with
    // the library already written.
    IVAssetMediator* mediator = m_Host->GetMediator();
    if (!mediator)
        return;
    for (CVAsset* asset : mediator->FindAssets(m_VirtualAssetId)) {
        if (asset != m_VirtualAsset)
            WriteIfDifferent(mediator->GetAssetMemento(asset), propertyId, value);
    }
}
