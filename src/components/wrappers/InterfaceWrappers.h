// The interface wrappers of the fourteen component kinds. Each kind adds its
// own operations after those of its base; the Video wrapper builds on the
// Image wrapper.
#pragma once

#include "components/wrappers/BehaviorInterface.h"
#include "components/wrappers/CameraInterface.h"
#include "components/wrappers/ComponentPropertyAccessor.h"
#include "components/wrappers/ImageInterface.h"
#include "components/wrappers/LayerInterface.h"
#include "components/wrappers/LightInterface.h"
#include "components/wrappers/MediaInterfaces.h"
#include "components/wrappers/ModelInterface.h"
#include "components/wrappers/PropertyAccessorBase.h"
#include "components/wrappers/SceneTrackInterfaces.h"

class CVideo;
class IVideo : public IImage {
public:
    explicit IVideo(CAsset* component);
    ~IVideo() override { m_Video = nullptr; }

    // The text is the video's, valid while its RemoteSource stays.
    virtual CString GetRemoteSource();
    // A null text counts as empty.
    virtual void SetRemoteSource(const char16_t* address);
    virtual bool GetConnect();
    virtual void SetConnect(bool connect);
    // Sets the source, connects and loads at once; the video's answer.
    virtual int32_t LoadFrom(const char16_t* address);

private:
    CVideo& Video() const;

    CVideo* m_Video;
};

class IGroup : public CComponentPropertyAccessor {
public:
    using CComponentPropertyAccessor::CComponentPropertyAccessor;
};
class IText : public CComponentPropertyAccessor {
public:
    using CComponentPropertyAccessor::CComponentPropertyAccessor;
};
