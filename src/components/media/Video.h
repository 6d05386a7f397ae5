// The video component: an image whose pixels come from a playing video.
#pragma once

#include <cstdint>

#include "components/media/ImageBase.h"

class CVideo : public CImageBase {
public:
    CVideo();

    // Least form: nothing plays until the media backend takes these over.
    virtual void Play() {}
    virtual void Pause() {}
    virtual void Stop() {}
    virtual void Seek(float /*seconds*/) {}
    // An unclocked video follows the time line instead of its own clock.
    virtual void SetUnclocked(bool /*unclocked*/) {}

    virtual CString GetRemoteSource() const;
    virtual void SetRemoteSource(const CString& address);
    // Whether the source is to be loaded.
    virtual bool GetConnect() const;
    virtual void SetConnect(bool connect);
    // RemoteSource and Connect set, then Load (true): its answer.
    virtual int32_t LoadFrom(const CString& address);
    // Least form: loading comes with the media backend; 0, nothing loaded.
    virtual int32_t Load(bool /*now*/) { return 0; }
};
