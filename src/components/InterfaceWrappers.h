// The interface wrappers of the fourteen component kinds. Each kind adds its
// own operations after those of its base; the Video wrapper builds on the
// Image wrapper.
#pragma once

#include "components/ComponentPropertyAccessor.h"
#include "components/PropertyAccessorBase.h"
#include "components/wrappers/BehaviorInterface.h"
#include "components/wrappers/CameraInterface.h"
#include "components/wrappers/ImageInterface.h"
#include "components/wrappers/LayerInterface.h"
#include "components/wrappers/LightInterface.h"
#include "components/wrappers/ModelInterface.h"
#include "components/wrappers/SceneTrackInterfaces.h"

class IVideo : public IImage {
public:
    using IImage::IImage;
};
class IMusic : public CPropertyAccessorBase {
public:
    using CPropertyAccessorBase::CPropertyAccessorBase;
};

class IGroup : public CComponentPropertyAccessor {
public:
    using CComponentPropertyAccessor::CComponentPropertyAccessor;
};
class ISound : public CComponentPropertyAccessor {
public:
    using CComponentPropertyAccessor::CComponentPropertyAccessor;
};
class IText : public CComponentPropertyAccessor {
public:
    using CComponentPropertyAccessor::CComponentPropertyAccessor;
};
