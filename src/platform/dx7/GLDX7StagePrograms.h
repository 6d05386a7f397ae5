// The device's texture stages as a fragment program, for what GL's
// fixed-function combiner cannot do: a bump stage, whose du/dv sample offsets
// the next stage's lookup. The program does every stage as the combiner does
// (the same operations, arguments and clamping), then the specular sum and
// the fog; vertices still go through the fixed-function transform, lighting
// and texture-coordinate generation. One program per arrangement of stage
// operations, made on first use in the current GL context.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/dx7/DX7Device.h"

// What one stage does to colour and alpha.
struct GLDX7StageOps {
    uint32_t colorOp = kTopDisable;
    uint32_t colorArg1 = kTATexture;
    uint32_t colorArg2 = kTACurrent;
    uint32_t alphaOp = kTopDisable;
    uint32_t alphaArg1 = kTATexture;
    uint32_t alphaArg2 = kTACurrent;

    auto operator<=>(const GLDX7StageOps&) const = default;
};

// The stages that are on (up to the first disabled one) and what follows them.
struct GLDX7StageKey {
    std::vector<GLDX7StageOps> stages;
    // The specular colour is added after the stages.
    bool specularSum = false;
    // GL_LINEAR, GL_EXP or GL_EXP2; 0 without fog.
    uint32_t fogMode = 0;

    auto operator<=>(const GLDX7StageKey&) const = default;
};

inline bool IsBumpOp(uint32_t op)
{
    return op == kTopBumpEnvMap || op == kTopBumpEnvMapLuminance;
}

// The GLSL 1.20 fragment shader of the stages. Stage n samples unit n's
// texture ("unit<n>") at unit n's coordinates, offset by the bump stage
// before it; a bump stage's matrix is "bumpMatrix<n>" (00, 01, 10, 11) and
// its luminance scale and offset "bumpLuminance<n>"; the texture factor is
// "textureFactor".
std::string MakeStageShaderSource(const GLDX7StageKey& key);

// A linked program and where its uniforms are (-1: not used).
struct GLDX7StageProgram {
    static constexpr std::array<int32_t, kDX7MaxStages> kUnused = {-1, -1, -1, -1, -1, -1, -1, -1};

    uint32_t program = 0;
    int32_t textureFactor = -1;
    std::array<int32_t, kDX7MaxStages> bumpMatrix = kUnused;
    std::array<int32_t, kDX7MaxStages> bumpLuminance = kUnused;
};

class CGLDX7StagePrograms {
public:
    // The program of the stages, made and linked when first asked for; null
    // when the GL refuses it (logged once per arrangement).
    const GLDX7StageProgram* Find(const GLDX7StageKey& key);
    // Deletes every program; the context that made them must be current.
    void Release();

private:
    std::map<GLDX7StageKey, GLDX7StageProgram> m_Programs;
};
