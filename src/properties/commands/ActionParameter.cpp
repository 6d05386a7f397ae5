/*
 * Reads the current value of a named property on another object. GetValue turns the stored
 * reference into a target through the resolver, then tries the target's memento, its behaviour
 * parameters and its time-context settings, and the first source that knows the name supplies the
 * value. ReduceToComponent then narrows the result when a component letter is set. Nothing is
 * cached, so each read resolves the target again.
 */
#include "properties/commands/ActionParameter.h"

#include "foundation/errors/ZVException.h"
#include "properties/commands/VAssetCommandTarget.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/ClientMode.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/containers/Memento.h"

namespace {

// 0, 1 or 2 for the letter among the three given; -1 otherwise. Case counts.
int32_t LetterIndex(const CString& component, const char16_t* letters)
{
    // An empty or longer component selects nothing: "xy" gives -1, and the caller then leaves the
    // value whole.
    if (component.GetLength() != 1)
        return -1;
    for (int32_t i = 0; letters[i]; ++i)
        if (component.GetText()[0] == letters[i])
            return i;
    return -1;
}

// Replaces the value by the selected component when its kind has one.
void ReduceToComponent(CAttribute& value, const CString& component)
{
    float selected = 0.0f;
    switch (value.GetType()) {
        case ESHAREDVECTOR2: {
            const CVector2* v = value.RefSharedVector2().Get();
            const int32_t i = LetterIndex(component, u"xy");
            // Leaving here skips the SetFloat at the end, so a null shared vector or a foreign
            // letter, such as "r" on a vector, keeps the value as it was.
            if (!v || i < 0)
                return;
            selected = i == 0 ? v->x : v->y;
            break;
        }
        case ESHAREDVECTOR3: {
            const CVector3* v = value.RefSharedVector3().Get();
            const int32_t i = LetterIndex(component, u"xyz");
            if (!v || i < 0)
                return;
            selected = i == 0 ? v->x : i == 1 ? v->y : v->z;
            break;
        }
        case ESHAREDCOLOR: {
            const CColor* c = value.RefSharedColor().Get();
            const int32_t i = LetterIndex(component, u"rgb");
            if (!c || i < 0)
                return;
            selected = i == 0 ? c->GetRed() : i == 1 ? c->GetGreen() : c->GetBlue();
            break;
        }
        case ESHAREDROTATION: {
            const CRotation* r = value.RefSharedRotation().Get();
            const int32_t i = LetterIndex(component, u"xyz");
            if (!r || i < 0)
                return;
            selected = i == 0 ? r->GetXDegrees() : i == 1 ? r->GetYDegrees() : r->GetZDegrees();
            break;
        }
        default:
            return;
    }
    // The number was copied out first, because replacing the value can drop the shared object it
    // was read from.
    value.SetFloat(selected);
}

}  // namespace

CActionParameter::CActionParameter(IVAssetResolver* resolver, const CAttribute& targetReference,
                                   const CString& propertyName, const CString& component)
    : m_Resolver(resolver), m_TargetReference(targetReference), m_PropertyName(propertyName), m_Component(component)
{
}

CAttribute CActionParameter::GetValue() const
{
    CAttribute result;
    IVAssetCommandTarget* target = ResolveTargetReference(m_Resolver, m_TargetReference);
    if (!target)
        return result;
    // A client host owns the assets' state and may show values of assets
    // that are not in the live scene.
    if (!IsClientModeSet() && !target->IsRealAssetAttached())
        return result;

    const CMementoPtr memento = target->GetInstanceMemento();
    if (!memento)
        ZV_THROW(kErrorGeneric);
    int32_t id = 0;
    // The order settles name clashes: a class property hides a parameter of the same name, and a
    // parameter hides a time-context setting.
    if (memento->FindPropertyId(m_PropertyName, id)) {
        GetPropertyAttribute(*memento, id, result);
    } else if (const CBVSParam* parameter =
                   memento->HasDynamicParams() ? memento->FindDynamicParams()->FindByName(m_PropertyName) : nullptr) {
        result = parameter->GetValueConst();
    } else if (!target->GetTimeContextSetting(m_PropertyName, result)) {
        // A fresh empty value goes back instead of result, so nothing a failed lookup may have
        // written there gets out.
        return CAttribute();
    }

    // With component "y", a shared vector (1, 2, 3) becomes the float 2.
    if (!m_Component.IsEmpty())
        ReduceToComponent(result, m_Component);
    return result;
}
