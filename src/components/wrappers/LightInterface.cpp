/*
 * Forwards the light's scalar and colour properties to a CLight, which Light() checks before each
 * use.
 */
#include "components/wrappers/LightInterface.h"

#include "components/node/Light.h"
#include "components/wrappers/WrapperForwards.h"

// The cast gives null for a null node and for a node of another kind alike. In the second case the
// inherited transform calls still work.
ILight::ILight(CNode* node) : CComponentPropertyAccessor(node), m_Light(dynamic_cast<CLight*>(node)) {}

CLight& ILight::Light() const
{
    return RequireWrapped(m_Light);
}

// clang-format off
ZM_WRAP_SCALAR(ILight, int32_t, Source, Light)
ZM_WRAP_COLOR(ILight, Diffuse, Light)
ZM_WRAP_COLOR(ILight, Specular, Light)
ZM_WRAP_COLOR(ILight, Ambient, Light)
ZM_WRAP_SCALAR(ILight, float, Range, Light)
ZM_WRAP_SCALAR(ILight, float, Brightness, Light)
ZM_WRAP_SCALAR(ILight, float, InnerConeAngle, Light)
ZM_WRAP_SCALAR(ILight, float, OuterConeAngle, Light)
ZM_WRAP_SCALAR(ILight, float, LinearFade, Light)
ZM_WRAP_SCALAR(ILight, float, ExpFade, Light)
// clang-format on
