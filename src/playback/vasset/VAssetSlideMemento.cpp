// How a virtual asset takes the values of the slide state it enters.
#include "foundation/errors/ZVException.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetSlideState.h"
#include "properties/attributes/SharedValueWrite.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/DynamicParamHolder.h"

namespace {

const CDynamicParamHolder* ParametersOf(const CMementoPtr& memento)
{
    return memento ? memento->FindDynamicParams() : nullptr;
}

}  // namespace

bool CVAsset::IsParameterSameOnAllSlides(const CString& name, const CVAssetSlideState* reference) const
{
    if (!reference)
        reference = m_Node ? m_Node->GetCurrentSlideState() : nullptr;
    ZV_CHECK(reference, kErrorGeneric, "a slide parameter compared without a current slide state");
    ZV_CHECK(reference->GetMementoHandle(), kErrorGeneric, "a slide parameter compared without a slide memento");
    const CDynamicParamHolder* referenceParameters = ParametersOf(reference->GetMementoHandle());
    ZV_CHECK(referenceParameters, kErrorGeneric, "a slide parameter compared without slide parameters");
    const CBVSParam* wanted = referenceParameters->FindByName(name);
    if (!wanted)
        return false;
    for (int32_t i = 0; i < GetSlideCount(); ++i) {
        const CVAssetSlideState* state = GetTreeSlide(i);
        if (!state)
            continue;
        ZV_CHECK(state->GetMementoHandle(), kErrorGeneric, "a slide state without a memento");
        const CDynamicParamHolder* parameters = ParametersOf(state->GetMementoHandle());
        ZV_CHECK(parameters, kErrorGeneric, "a slide memento without parameters");
        const CBVSParam* other = parameters->FindByName(name);
        if (!other || *other != *wanted)
            return false;
    }
    return true;
}

void CVAsset::MergeSlideMemento(const CVAssetSlideState& state)
{
    const CMementoPtr& values = state.GetMementoHandle();
    if (!values)
        return;
    if (!CurrentMemento()) {
        ShareMemento(values->CloneMemento());
    } else if (m_Memento->SharesValuesWith(*values)) {
        // The state holds the asset's very values (its first state, neither
        // changed since the copy): merging would only copy them again.
    } else if (!GetDynamicObjectHelper(false, nullptr)) {
        m_Memento->MergeFrom(*values);
        const CDynamicParamHolder* slideParameters = values->FindDynamicParams();
        const CDynamicParamHolder* ownParameters = m_Memento->FindDynamicParams();
        if (slideParameters && ownParameters) {
            for (int32_t i = 0; i < slideParameters->GetCount(); ++i) {
                const CBVSParam& parameter = slideParameters->GetAt(i);
                CBVSParam* own = ownParameters->FindByName(parameter.GetName());
                // The state entered is the reference: while a node enters its
                // first state, its current index may still name none.
                if (!own || IsParameterSameOnAllSlides(parameter.GetName(), &state))
                    continue;
                // A shared value keeps its block, which scripts may hold.
                if (!WriteSharedThrough(own->GetValue(), parameter.GetValueConst()))
                    own->SetValue(parameter.GetValueConst());
            }
        }
    }
    ApplyMemento();
}
