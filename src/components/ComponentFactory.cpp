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
        default:
            ZV_THROW(kErrorComponent, "no component class for the type code");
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
