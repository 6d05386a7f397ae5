#include "components/ComponentFactory.h"

#include <atomic>

#include "components/AnimationTrack.h"
#include "components/BezierAnimator.h"
#include "components/Camera.h"
#include "components/Group.h"
#include "components/Layer.h"
#include "components/Light.h"
#include "components/Material.h"
#include "components/Scene.h"
#include "components/model/Model.h"
#include "components/model/PrimitiveModels.h"
#include "components/text/Text.h"
#include "foundation/values/ComponentTypes.h"

namespace {

std::atomic<CComponentFactory*> g_StandIn{nullptr};

}  // namespace

CComponentFactory& CComponentFactory::Instance()
{
    // Made once, thread-safe; stays until process exit.
    static CComponentFactory builtIn;
    CComponentFactory* standIn = g_StandIn.load(std::memory_order_acquire);
    return standIn ? *standIn : builtIn;
}

CComponentFactory* CComponentFactory::Replace(CComponentFactory* factory)
{
    // Returns the pointer it displaced, which CScopedComponentFactory puts back later, so nested
    // scopes must end in reverse order.
    return g_StandIn.exchange(factory, std::memory_order_acq_rel);
}

int32_t CComponentFactory::CreateComponent(IActivationHost* host, int32_t typeCode, CAsset** out)
{
    ZV_CHECK(out, kErrorComponent, "component made without a place to put it");
    *out = nullptr;
    switch (typeCode) {
        // One row per kind: case kTypeGroup: return CreateInitialized<CGroup>(host, out);
        case kTypeScene:
            return CreateInitialized<CScene>(host, out);
        case kTypeMaterial:
            return CreateInitialized<CMaterial>(host, out);
        case kTypeLayer:
            return CreateInitialized<CLayer>(host, out);
        case kTypeGroup:
            return CreateInitialized<CGroup>(host, out);
        case kTypeLight:
            return CreateInitialized<CLight>(host, out);
        case kTypeCamera:
            return CreateInitialized<CCamera>(host, out);
        case kTypeAnimationTrack:
            return CreateInitialized<CAnimationTrack>(host, out);
        case kTypeModel:
            return CreateInitialized<CModel>(host, out);
        case kTypeText:
            return CreateInitialized<CText>(host, out);
        default:
            ZV_THROW(kErrorComponent, "no component class for the type code");
    }
}

template <class Primitive>
int32_t CComponentFactory::CreateGenerated(IActivationHost* host, CAsset** out, int32_t a, int32_t b, int32_t c)
{
    // A local takes the component, so the caller's out stays null until generation has succeeded.
    CAsset* made = nullptr;
    CreateInitialized<Primitive>(host, &made);
    // Running out of memory gives 0 with out null, so callers must test the pointer as well as the
    // result.
    if (!made)
        return 0;
    auto* model = static_cast<CModel*>(made);
    int32_t result = 0;
    try {
        result = model->Generate(a, b, c);
    } catch (...) {
        // Until out is set this function is the sole owner, and the model would leak if the
        // exception passed straight through.
        delete model;
        throw;
    }
    if (result != 0) {
        delete model;
        return result;
    }
    *out = model;
    return 0;
}

int32_t CComponentFactory::CreatePrimitive(IActivationHost* host, CAsset** out, int32_t subtype, int32_t a, int32_t b,
                                           int32_t c)
{
    ZV_CHECK(out, kErrorComponent, "primitive made without a place to put it");
    *out = nullptr;
    switch (subtype) {
        case kPrimitivePlane:
            return CreateGenerated<CPlaneModel>(host, out, a, b, c);
        case kPrimitiveSphere:
            // The third argument is dropped here and in the cases below: (8, 16, 5) reaches
            // Generate as (8, 16, 0).
            return CreateGenerated<CSphereModel>(host, out, a, b, 0);
        case kPrimitiveCone:
            return CreateGenerated<CConeModel>(host, out, a, b, 0);
        case kPrimitiveCylinder:
            return CreateGenerated<CCylinderModel>(host, out, a, b, 0);
        case kPrimitiveBox:
            return CreateGenerated<CBoxModel>(host, out, a, b, 0);
        default:
            ZV_THROW(kErrorComponent, "no primitive of that subtype");
    }
}

int32_t CComponentFactory::CreateBezierAnimator(IActivationHost* /*host*/, CBezierAnimator** out)
{
    ZV_CHECK(out, kErrorComponent, "animator made without a place to put it");
    *out = new (std::nothrow) CBezierAnimator();
    return 0;
}

int32_t CComponentFactory::CreateBezierKey(IActivationHost* /*host*/, CBezierKey** out)
{
    ZV_CHECK(out, kErrorComponent, "key made without a place to put it");
    *out = new (std::nothrow) CBezierKey();
    return 0;
}
