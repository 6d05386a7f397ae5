// The script class "Image": an image component, the texture source of
// materials. Scripts read its pixel size and read and write its placement
// on the surface, its tiling, mapping and mipmap settings and its remote
// source; "repeatU"/"repeatV" are the scales under other names.
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CImageScriptObject : public CComponentScriptClass<CImageScriptObject, CAssetScriptObject> {
public:
    static constexpr const char* ClassName = "Image";
    static constexpr int32_t ClassId = kTypeImage;
    static constexpr bool Constructible = true;

    static void AddOwnProperties(CScriptPropertyBuilder<CImageScriptObject>& builder);

    // A script-made image's pixels go when its object is collected: the
    // engine counts them against it, told on binding, activation and
    // deactivation and when a script asks for the size.
    void Bind(CVAsset* asset) override;
    void OnActivated() override;
    void OnDeactivated() override;

    // The decoded picture's size; 0 while unbound, unloaded or undecoded.
    int32_t GetPixelHeight(int32_t tinyId);
    int32_t GetPixelWidth(int32_t tinyId);
    float GetRepeat(int32_t tinyId);
    void SetRepeat(float value, int32_t tinyId);

private:
    void CountHeldPixels();
};
