/*
 * Makes components through the component factory and returns them in wrappers. The per-kind
 * methods go through one of two templates: MakeWrapped lets the factory choose the wrapper and
 * then checks its type, while MakeUnowned builds the wrapper itself for animators and keys. Both
 * templates turn exceptions from the factory into null, whereas CreateComponentFromURL passes them
 * on. On success the caller holds two objects, wrapper and component, and must see to both.
 */
#include "loading/InterpreterHost.h"

#include <new>

#include "components/animation/BezierAnimator.h"
#include "components/animation/BezierKey.h"
#include "components/asset/Asset.h"
#include "components/asset/ComponentFactory.h"
#include "foundation/values/ComponentTypes.h"

namespace {

using CreateOperation = int32_t (CComponentFactory::*)(IActivationHost*, CAsset**);

// The component made by the factory operation, wrapped in its kind's
// wrapper; null (and nothing left behind) when either step fails.
template <class Wrapper>
Wrapper* MakeWrapped(CreateOperation create, IActivationHost* owner)
{
    // Both pointers start as null and live outside the try block, so the code after it can tell
    // how far the work got.
    CComponentFactory& factory = CComponentFactory::Instance();
    CAsset* component = nullptr;
    CPropertyAccessorBase* wrapper = nullptr;
    try {
        if ((factory.*create)(owner, &component) < 0 || !component)
            return nullptr;
        // The answer is not looked at: if the call fails or raises, the wrapper stays null and the
        // cast below sends control to the cleanup.
        factory.CreateInterface(component, &wrapper);
    } catch (...) {
    }
    // Fails for a null wrapper as well as for one of another kind, so this single test covers both
    // cases.
    if (auto* typed = dynamic_cast<Wrapper*>(wrapper))
        return typed;
    // Deleting the wrapper does not delete the component, so each is deleted by itself; a null
    // wrapper is harmless here.
    delete wrapper;
    delete component;
    return nullptr;
}

// For objects the factory returns by their own class rather than as CAsset. They do not pass
// through CreateInterface, so no cast is needed: the wrapper type is fixed by the template
// argument.
template <class Wrapper, class Object>
Wrapper* MakeUnowned(int32_t (CComponentFactory::*create)(IActivationHost*, Object**), IActivationHost* owner)
{
    Object* object = nullptr;
    try {
        if ((CComponentFactory::Instance().*create)(owner, &object) < 0 || !object)
            return nullptr;
    } catch (...) {
        // The object pointer is still null or unusable at this point, so there is nothing to wrap.
        return nullptr;
    }
    // The non-throwing form gives null when memory runs out, which leaves room to delete the
    // object that nobody else holds yet.
    auto* wrapper = new (std::nothrow) Wrapper(object);
    if (!wrapper)
        delete object;
    return wrapper;
}

}  // namespace

CPropertyAccessorBase* IInterpreterHost::CreateComponent(IActivationHost* owner, int32_t typeCode)
{
    // Each case returns its own wrapper type, converted to the common base; a null from the typed
    // method stays null. A new kind needs a case here besides its own method, or requests by code
    // will not find it.
    switch (typeCode) {
        case kTypeScene:
            return CreateScene(owner);
        case kTypeMaterial:
            return CreateMaterial(owner);
        case kTypeImage:
            return CreateImage(owner);
        case kTypeMusic:
            return CreateMusic(owner);
        case kTypeAnimationTrack:
            return CreateAnimationTrack(owner);
        case kTypeBehavior:
            return CreateBehavior(owner);
        case kTypeLayer:
            return CreateLayer(owner);
        case kTypeGroup:
            return CreateGroup(owner);
        case kTypeModel:
            return CreateModel(owner);
        case kTypeLight:
            return CreateLight(owner);
        case kTypeCamera:
            return CreateCamera(owner);
        case kTypeSound:
            return CreateSound(owner);
        case kTypeText:
            return CreateText(owner);
        default:
            return nullptr;
    }
}

CPropertyAccessorBase* IInterpreterHost::CreateComponentFromURL(IActivationHost* owner, int32_t typeCode,
                                                                const char16_t* url)
{
    CComponentFactory& factory = CComponentFactory::Instance();
    CAsset* component = nullptr;
    // Unlike the typed methods, this one separates two outcomes: a failure code or an absent
    // component gives null, while an exception raised during reading is handed to the caller.
    try {
        if (factory.CreateViaInterpreter(owner, typeCode, url, &component) < 0 || !component)
            return nullptr;
        CPropertyAccessorBase* wrapper = nullptr;
        factory.CreateInterface(component, &wrapper);
        if (!wrapper)
            delete component;
        return wrapper;
    } catch (...) {
        // The component may exist already when reading it raises, and the caller never receives
        // its address. If it was not made yet, deleting null does nothing.
        delete component;
        throw;  // a broken document reaches the caller
    }
}

// clang-format off
IAnimationTrack* IInterpreterHost::CreateAnimationTrack(IActivationHost* owner) { return MakeWrapped<IAnimationTrack>(&CComponentFactory::CreateAnimationTrack, owner); }
IBehavior* IInterpreterHost::CreateBehavior(IActivationHost* owner) { return MakeWrapped<IBehavior>(&CComponentFactory::CreateBehavior, owner); }
ICamera* IInterpreterHost::CreateCamera(IActivationHost* owner) { return MakeWrapped<ICamera>(&CComponentFactory::CreateCamera, owner); }
IGroup* IInterpreterHost::CreateGroup(IActivationHost* owner) { return MakeWrapped<IGroup>(&CComponentFactory::CreateGroup, owner); }
IImage* IInterpreterHost::CreateImage(IActivationHost* owner) { return MakeWrapped<IImage>(&CComponentFactory::CreateImage, owner); }
ILayer* IInterpreterHost::CreateLayer(IActivationHost* owner) { return MakeWrapped<ILayer>(&CComponentFactory::CreateLayer, owner); }
ILight* IInterpreterHost::CreateLight(IActivationHost* owner) { return MakeWrapped<ILight>(&CComponentFactory::CreateLight, owner); }
IMaterial* IInterpreterHost::CreateMaterial(IActivationHost* owner) { return MakeWrapped<IMaterial>(&CComponentFactory::CreateMaterial, owner); }
IModel* IInterpreterHost::CreateModel(IActivationHost* owner) { return MakeWrapped<IModel>(&CComponentFactory::CreateModel, owner); }
IMusic* IInterpreterHost::CreateMusic(IActivationHost* owner) { return MakeWrapped<IMusic>(&CComponentFactory::CreateMusic, owner); }
IScene* IInterpreterHost::CreateScene(IActivationHost* owner) { return MakeWrapped<IScene>(&CComponentFactory::CreateScene, owner); }
ISound* IInterpreterHost::CreateSound(IActivationHost* owner) { return MakeWrapped<ISound>(&CComponentFactory::CreateSound, owner); }
IText* IInterpreterHost::CreateText(IActivationHost* owner) { return MakeWrapped<IText>(&CComponentFactory::CreateText, owner); }
// The animator and the key below use MakeUnowned because their factory operations write a pointer
// of their own class, which does not fit CreateOperation.
IBezierAnimator* IInterpreterHost::CreateBezierAnimator(IActivationHost* owner) { return MakeUnowned<IBezierAnimator>(&CComponentFactory::CreateBezierAnimator, owner); }
IBezierKey* IInterpreterHost::CreateBezierKey(IActivationHost* owner) { return MakeUnowned<IBezierKey>(&CComponentFactory::CreateBezierKey, owner); }
// clang-format on
