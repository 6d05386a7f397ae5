// "Video": a video component's script object. Its first properties are the
// image's (frame size, visibility, texture placement and tiling; "repeatU"
// and "repeatV" are second names of "scaleU" and "scaleV"); then the media
// settings, of which volume, loop and source also reach the playing video
// at once, and its playback ("play", "pause", "stop", "seek",
// "startBuffering", which reloads the video from its source).
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CVideo;

class CVideoScriptObject : public CComponentScriptClass<CVideoScriptObject, CAssetScriptObject> {
public:
    static constexpr const char* ClassName = "Video";
    static constexpr int32_t ClassId = kTypeVideo;
    static constexpr bool Constructible = true;

    static void AddOwnProperties(CScriptPropertyBuilder<CVideoScriptObject>& builder);
    static void AddOwnMethods(ScriptMethodList& methods);

    int32_t GetFrameHeight(int32_t tinyId);
    int32_t GetFrameWidth(int32_t tinyId);
    float GetRepeat(int32_t tinyId);
    void SetRepeat(float value, int32_t tinyId);
    bool GetBuffered(int32_t tinyId);
    float GetBalance(int32_t tinyId);
    void SetBalance(float value, int32_t tinyId);
    void SetVolume(float value, int32_t tinyId);
    void SetLoop(bool value, int32_t tinyId);
    CString GetRemoteSource(int32_t tinyId);
    void SetRemoteSource(CString value, int32_t tinyId);

private:
    // The bound video, or null (unbound, or no video behind the asset).
    CVideo* Video() const;
};
