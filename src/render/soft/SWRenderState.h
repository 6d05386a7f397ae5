// What the software renderers write during a frame and the per-vertex
// lighting callback reads: the layer's lights, the subset's material and
// texture images, and the current transforms.
#pragma once

#include <cstdint>

#include "foundation/math/Matrix44.h"
#include "foundation/math/Vector3.h"

class CImageBase;
class CLight;
class CMaterial;

struct SWLightRecord {
    const CLight* light = nullptr;  // null: an empty slot
    CMatrix44 world;
    CVector3 direction;  // the world matrix's z axis, normalised
    CVector3 position;
    CVector3 attenuation;  // constant, linear, quadratic
};

struct SWRenderState {
    static constexpr int32_t kLightCount = 8;
    static constexpr int32_t kStageCount = 2;

    SWLightRecord lights[kLightCount];
    bool anyLight = false;
    const CMaterial* material = nullptr;
    CMatrix44 model;
    CMatrix44 scratch;
    CMatrix44 modelNormal;  // transpose of the inverse of the model matrix
    CMatrix44 modelView;
    CMatrix44 modelViewNormal;
    int32_t texGen[kStageCount] = {0, 0};  // the images' mapping modes
    CMatrix44 camera;
    CMatrix44 view;  // the inverse of the camera matrix
    CImageBase* images[kStageCount] = {nullptr, nullptr};
    int32_t imageCount = 0;
    int32_t stage = 0;  // the next texture stage to set up

    // Lights and the subset's part; the transforms stay.
    void Reset()
    {
        for (SWLightRecord& record : lights)
            record.light = nullptr;
        anyLight = false;
        material = nullptr;
        texGen[0] = texGen[1] = 0;
        ResetImages();
    }
    void ResetImages()
    {
        images[0] = images[1] = nullptr;
        imageCount = 0;
        stage = 0;
    }
};
