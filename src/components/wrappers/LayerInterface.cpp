/*
 * Forwards place, size, border, colour and transparency calls to the CLayer behind the wrapper.
 * The node is cast once, in the constructor, and Layer() checks the result before each use.
 */
#include "components/wrappers/LayerInterface.h"

#include "components/node/Layer.h"
#include "components/wrappers/WrapperForwards.h"

ILayer::ILayer(CNode* node) : CComponentPropertyAccessor(node), m_Layer(dynamic_cast<CLayer*>(node)) {}

CLayer& ILayer::Layer() const
{
    return RequireWrapped(m_Layer);
}

// clang-format off
ZM_WRAP_SCALAR(ILayer, float, X, Layer)
ZM_WRAP_SCALAR(ILayer, float, Y, Layer)
ZM_WRAP_SCALAR(ILayer, float, Width, Layer)
ZM_WRAP_SCALAR(ILayer, float, Height, Layer)
ZM_WRAP_SCALAR(ILayer, bool, Border, Layer)
ZM_WRAP_COLOR(ILayer, Color, Layer)
// clang-format on

bool ILayer::GetBackgroundTransparent()
{
    // Written out by hand: the layer's getter starts with Is, not Get.
    return Layer().IsBackgroundTransparent();
}

void ILayer::SetBackgroundTransparent(bool transparent)
{
    Layer().SetBackgroundTransparent(transparent);
}
