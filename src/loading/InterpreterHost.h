// Through the host, an interpreter of an outside registry can make new
// components. Each operation makes the component through the component
// factory, with the owner as its presentation host, and returns a new
// wrapper around it that the caller deletes; the caller also owns the new
// component (or animator, or key) until it hands it on. Null when nothing
// was made.
#pragma once

#include <cstdint>

#include "components/wrappers/BezierInterfaceWrappers.h"
#include "components/wrappers/InterfaceWrappers.h"

class IActivationHost;

class IInterpreterHost {
public:
    IInterpreterHost() = default;
    IInterpreterHost(const IInterpreterHost&) = delete;
    IInterpreterHost& operator=(const IInterpreterHost&) = delete;
    virtual ~IInterpreterHost() = default;

    // By type code; video and unknown codes give null.
    virtual CPropertyAccessorBase* CreateComponent(IActivationHost* owner, int32_t typeCode);
    // Made and read from the URL by the owner's interpreter coordinator.
    virtual CPropertyAccessorBase* CreateComponentFromURL(IActivationHost* owner, int32_t typeCode,
                                                          const char16_t* url);
    virtual IAnimationTrack* CreateAnimationTrack(IActivationHost* owner);
    virtual IBehavior* CreateBehavior(IActivationHost* owner);
    virtual ICamera* CreateCamera(IActivationHost* owner);
    virtual IGroup* CreateGroup(IActivationHost* owner);
    virtual IImage* CreateImage(IActivationHost* owner);
    virtual ILayer* CreateLayer(IActivationHost* owner);
    virtual ILight* CreateLight(IActivationHost* owner);
    virtual IMaterial* CreateMaterial(IActivationHost* owner);
    virtual IModel* CreateModel(IActivationHost* owner);
    virtual IMusic* CreateMusic(IActivationHost* owner);
    virtual IScene* CreateScene(IActivationHost* owner);
    virtual ISound* CreateSound(IActivationHost* owner);
    virtual IText* CreateText(IActivationHost* owner);
    virtual IBezierAnimator* CreateBezierAnimator(IActivationHost* owner);
    virtual IBezierKey* CreateBezierKey(IActivationHost* owner);
};
