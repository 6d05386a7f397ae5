#include "components/asset/ComponentFactory.h"

#include <atomic>

#include "components/animation/AnimationTrack.h"
#include "components/animation/BezierAnimator.h"
#include "components/behavior/Behavior.h"
#include "components/media/Image.h"
#include "components/media/Music.h"
#include "components/media/Sound.h"
#include "components/media/Video.h"
#include "components/model/Model.h"
#include "components/model/PrimitiveModels.h"
#include "components/node/Camera.h"
#include "components/node/Group.h"
#include "components/node/Layer.h"
#include "components/node/Light.h"
#include "components/node/Material.h"
#include "components/node/Scene.h"
#include "components/text/Text.h"
#include "components/wrappers/PropertyAccessorBase.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/net/URL.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/commands/ActivationHost.h"
#include "properties/commands/InterpreterCoordinator.h"
#include "zmfile/behavior/XmlException.h"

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

// An unknown type code throws instead of returning a code, and the out pointer has been set to
// null by then.
int32_t CComponentFactory::CreateComponent(IActivationHost* host, int32_t typeCode, CAsset** out)
{
    ZV_CHECK(out, kErrorComponent, "component made without a place to put it");
    *out = nullptr;
    switch (typeCode) {
        case kTypeScene:
            return CreateScene(host, out);
        case kTypeMaterial:
            return CreateMaterial(host, out);
        case kTypeImage:
            return CreateImage(host, out);
        case kTypeMusic:
            return CreateMusic(host, out);
        case kTypeAnimationTrack:
            return CreateAnimationTrack(host, out);
        case kTypeBehavior:
            return CreateBehavior(host, out);
        case kTypeVideo:
            return CreateVideo(host, out);
        case kTypeLayer:
            return CreateLayer(host, out);
        case kTypeGroup:
            return CreateGroup(host, out);
        case kTypeModel:
            return CreateModel(host, out);
        case kTypeLight:
            return CreateLight(host, out);
        case kTypeCamera:
            return CreateCamera(host, out);
        case kTypeSound:
            return CreateSound(host, out);
        case kTypeText:
            return CreateText(host, out);
        default:
            ZV_THROW(kErrorComponent, "no component class for the type code");
    }
}

// clang-format off
int32_t CComponentFactory::CreateCamera(IActivationHost* host, CAsset** out) { return CreateInitialized<CCamera>(host, out); }
// These creators differ only in the class they name. A new kind needs a creator here and a case in
// CreateComponent, or its type code ends in the throw of the default branch.
int32_t CComponentFactory::CreateGroup(IActivationHost* host, CAsset** out) { return CreateInitialized<CGroup>(host, out); }
int32_t CComponentFactory::CreateImage(IActivationHost* host, CAsset** out) { return CreateInitialized<CImage>(host, out); }
int32_t CComponentFactory::CreateLayer(IActivationHost* host, CAsset** out) { return CreateInitialized<CLayer>(host, out); }
int32_t CComponentFactory::CreateLight(IActivationHost* host, CAsset** out) { return CreateInitialized<CLight>(host, out); }
int32_t CComponentFactory::CreateMaterial(IActivationHost* host, CAsset** out) { return CreateInitialized<CMaterial>(host, out); }
int32_t CComponentFactory::CreateModel(IActivationHost* host, CAsset** out) { return CreateInitialized<CModel>(host, out); }
int32_t CComponentFactory::CreateScene(IActivationHost* host, CAsset** out) { return CreateInitialized<CScene>(host, out); }
int32_t CComponentFactory::CreateBehavior(IActivationHost* host, CAsset** out) { return CreateInitialized<CBehavior>(host, out); }
int32_t CComponentFactory::CreateSound(IActivationHost* host, CAsset** out) { return CreateInitialized<CSound>(host, out); }
int32_t CComponentFactory::CreateMusic(IActivationHost* host, CAsset** out) { return CreateInitialized<CMusic>(host, out); }
int32_t CComponentFactory::CreateAnimationTrack(IActivationHost* host, CAsset** out) { return CreateInitialized<CAnimationTrack>(host, out); }
int32_t CComponentFactory::CreateVideo(IActivationHost* host, CAsset** out) { return CreateInitialized<CVideo>(host, out); }
int32_t CComponentFactory::CreateText(IActivationHost* host, CAsset** out) { return CreateInitialized<CText>(host, out); }
// clang-format on

int32_t CComponentFactory::CreateViaInterpreter(IActivationHost* host, int32_t typeCode, const char16_t* source,
                                                CAsset** out)
{
    // This check stands outside the try block, so a missing out pointer reaches the caller as an
    // exception instead of becoming a result code.
    ZV_CHECK(out, kErrorComponent, "component read without a place to put it");
    *out = nullptr;
    // Held locally until both making and reading have succeeded. The handlers can then delete a
    // half-read component, and the caller's pointer stays null on failure.
    CAsset* component = nullptr;
    try {
        int32_t result = CreateComponent(host, typeCode, &component);
        ZV_CHECK(result >= 0 && component, kErrorComponent, "component for the source not made");
        // A null or empty source is allowed: the component is returned as made, and no host
        // interpreter is needed.
        if (source && *source) {
            IInterpreterCoordinator* coordinator = host ? host->GetInterpreterCoordinator() : nullptr;
            ZV_CHECK(coordinator, kErrorComponent, "no interpreter to read the source");
            // This result replaces the one from creation, and the caller receives it unchanged
            // when it is zero or positive.
            result = coordinator->CreateComponentFromURL(CURL(CString(source)), component, 0);
            ZV_CHECK(result >= 0, kErrorComponent, "source not read into the component");
        }
        *out = component;
        return result;
    } catch (const CXMLException&) {
        // XML errors keep their type and go on to the caller, unlike the rest, which become a code
        // below. This handler has to come before the general one, since the first match is taken.
        // Deleting is harmless when nothing was made, as the pointer is then null.
        delete component;
        throw;
    } catch (...) {
        // Failed checks from the try block end here too, along with an unknown type code thrown by
        // CreateComponent.
        delete component;
        // A read its run's end cancelled is no failure of the source.
        if (source && *source && !IsCancelledFailure())
            LogMediaFailure(LOG_SCENE, u"CComponentFactory::CreateViaInterpreter", CString(source),
                            MediaReasonOfCurrentFailure());
        return kErrorComponentInt;
    }
}

// A result of 0 does not prove that a wrapper was made: when there is none for the component, the
// out pointer keeps what it held. Callers should set it to null first and test it afterwards.
int32_t CComponentFactory::CreateInterface(CAsset* component, CPropertyAccessorBase** out)
{
    ZV_CHECK(component, kErrorComponent, "wrapper asked for no component");
    ZV_CHECK(out, kErrorComponent, "wrapper made without a place to put it");
    if (CPropertyAccessorBase* wrapper = CreateInterfaceForComponent(component))
        *out = wrapper;
    return 0;
}

// Works in two steps, making the model and then generating its geometry, and stores it only after
// both succeed. Primitive must derive from CModel for the cast below to hold.
template <class Primitive>
int32_t CComponentFactory::CreateGenerated(IActivationHost* host, CAsset** out, int32_t a, int32_t b, int32_t c)
{
    CAsset* made = nullptr;
    const int32_t madeResult = CreateInitialized<Primitive>(host, &made);
    // The pointer decides, not the code, because the next step needs an object to work on.
    if (!made)
        return madeResult;
    auto* model = static_cast<CModel*>(made);
    int32_t result = 0;
    try {
        result = model->Generate(a, b, c);
    } catch (...) {
        // The model is still owned here, so it must be freed before the exception goes on.
        delete model;
        throw;
    }
    // Any nonzero result counts as failure, positive ones included, unlike CreateViaInterpreter,
    // which refuses only negative ones.
    if (result != 0) {
        delete model;
        return result;
    }
    *out = model;
    return 0;
}

// Only the plane uses c; the other shapes get 0 in its place. A sphere asked for with 8, 16 and 4
// is generated with 8, 16 and 0.
int32_t CComponentFactory::CreatePrimitive(IActivationHost* host, CAsset** out, int32_t subtype, int32_t a, int32_t b,
                                           int32_t c)
{
    ZV_CHECK(out, kErrorComponent, "primitive made without a place to put it");
    *out = nullptr;
    switch (subtype) {
        case kPrimitivePlane:
            return CreateGenerated<CPlaneModel>(host, out, a, b, c);
        case kPrimitiveSphere:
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

// The nothrow form turns a failed allocation into null and an error code instead of an exception.
// The caller takes over the object.
int32_t CComponentFactory::CreateBezierAnimator(IActivationHost* /*host*/, CBezierAnimator** out)
{
    ZV_CHECK(out, kErrorComponent, "animator made without a place to put it");
    *out = new (std::nothrow) CBezierAnimator();
    return *out ? 0 : kErrorComponentInt;
}

// Follows the same pattern as CreateBezierAnimator: the key is handed over unattached to any
// animator, and the host is not used.
int32_t CComponentFactory::CreateBezierKey(IActivationHost* /*host*/, CBezierKey** out)
{
    ZV_CHECK(out, kErrorComponent, "key made without a place to put it");
    *out = new (std::nothrow) CBezierKey();
    return *out ? 0 : kErrorComponentInt;
}
