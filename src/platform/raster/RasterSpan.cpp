/*
 * Shades rows of covered pixels and writes their colour and depth. ChooseSpanShader examines a
 * triangle's state once and returns one function for its spans: a ModulatingSpan instance, whose
 * filtering, colour source and addressing are template arguments, or GeneralSpan, which calls
 * ShadePixel for each pixel in front of the viewer. On both paths the depth test comes first, then
 * the texture stages, then the colour write and last the depth write. A state belongs on the short
 * path only if ModulatingSpan handles it completely, so the conditions in the chooser and the code
 * of the span have to change together.
 */
#include "platform/raster/RasterSpan.h"

#include <algorithm>
#include <cmath>

#include "platform/raster/RasterVector.h"
#include "render/soft/SoftRasterizer.h"

namespace raster {
namespace {

using namespace RasterCode;

struct Rgba {
    float r, g, b, a;
};

Rgba Unpack(uint32_t c)
{
    return {static_cast<float>((c >> 16) & 255u), static_cast<float>((c >> 8) & 255u), static_cast<float>(c & 255u),
            static_cast<float>(c >> 24)};
}

// 0..255 rounded; at or below 0 (and NaN) gives 0.
uint32_t ToByte(float v)
{
    // Written as a negated comparison so that NaN leaves here too: converting NaN or a negative
    // float to unsigned below would be undefined.
    if (!(v > 0))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint32_t>(v + 0.5f);  // within 0.5..255.5
}

uint32_t Pack(const Rgba& c)
{
    return ToByte(c.a) << 24 | ToByte(c.r) << 16 | ToByte(c.g) << 8 | ToByte(c.b);
}

float Clamp255(float v)
{
    return v > 0 ? (v < 255.0f ? v : 255.0f) : 0.0f;
}

// Combines one channel, with input, texel and result on the 0..255 scale. The low 16 bits of the
// argument pick the operation, and the scale flags apply before the final clamp, so an add of 100
// and 50 with the Times2 flag gives 300 and ends at 255.
float Combine(int32_t argument, float input, float texel, float texelAlpha)
{
    float r;
    switch (argument & 0xFFFF) {
        case kCombineAdd:
            r = input + texel;
            break;
        // The texel counts as an offset around 128: input 200 with texel 100 gives 172.
        case kCombineAddSigned:
            r = input + texel - 128.0f;
            break;
        case kCombineSubtract:
            r = input - texel;
            break;
        case kCombineReplace:
            r = texel;
            break;
        // The texel's alpha slides from the input (0) to the texel (255); no other operation reads
        // it.
        case kCombineDecal:
            r = input + (texel - input) * texelAlpha * (1.0f / 255.0f);
            break;
        default:
            r = input * texel * (1.0f / 255.0f);
            break;
    }
    if (argument & kCombineTimes4)
        r *= 4.0f;
    else if (argument & kCombineTimes2)
        r *= 2.0f;
    return Clamp255(r);
}

// The multiplier (0..1) of one channel for a blend factor.
float Factor(int32_t code, float source, float sourceAlpha, float dest, float destAlpha)
{
    constexpr float k = 1.0f / 255.0f;
    switch (code) {
        case kBlendZero:
            return 0.0f;
        case kBlendSourceColor:
            return source * k;
        case kBlendInverseSourceColor:
            return 1.0f - source * k;
        case kBlendSourceAlpha:
            return sourceAlpha * k;
        case kBlendInverseSourceAlpha:
            return 1.0f - sourceAlpha * k;
        case kBlendDestColor:
            return dest * k;
        case kBlendInverseDestColor:
            return 1.0f - dest * k;
        case kBlendDestAlpha:
            return destAlpha * k;
        case kBlendInverseDestAlpha:
            return 1.0f - destAlpha * k;
        // Codes without a case of their own weigh the channel at full strength.
        default:
            return 1.0f;
    }
}

// The depth test's outcome for each of z below, equal to and above the
// stored value, as bits 4, 2 and 1.
uint32_t DepthPassMask(int32_t compare)
{
    // The masks add up the passing outcomes: 6 is 4 + 2, passing below or equal, and 5 is 4 + 1,
    // passing everything except equal. Codes not listed, among them PixelState's default of 4, get
    // 6.
    switch (compare) {
        case 1:
            return 0;
        case kCompareLess:
            return 4;
        case 3:
            return 2;
        case 5:
            return 1;
        case 6:
            return 5;
        case 7:
            return 3;
        case 8:
            return 7;
        default:
            return 6;
    }
}

bool DepthPasses(uint32_t mask, uint32_t z, uint32_t stored)
{
    const uint32_t outcome = z < stored ? 4u : (z == stored ? 2u : 1u);
    return (mask & outcome) != 0;
}

// The 16-bit depth of z moved by the bias, clamped to 0..1 (NaN gives 0).
uint32_t DepthValue(float z, float bias)
{
    float clamped = z + bias;
    clamped = clamped > 0 ? (clamped < 1.0f ? clamped : 1.0f) : 0.0f;
    // Rounds to the nearest step: 0.5 becomes 32767.5 + 0.5 = 32768.
    return static_cast<uint32_t>(clamped * 65535.0f + 0.5f);  // within 0.5..65535.5
}

bool UsesDepth(const PixelState& s)
{
    return s.depth != nullptr && (s.depthTest || s.depthWrite);
}

// ---- the short span: no fog, no blending, the first stage modulating ----

enum class ETexels { kNone, kPoint, kBilinear };
// The vertex colour as interpolated, the same at every vertex, or white
// (which leaves a modulated texel as it is).
enum class EColor { kInterpolated, kConstant, kWhite };

// Depth is linear across the screen and is used as stepped, while colour and coordinates arrive
// divided by w and are multiplied by w = 1 / q at each pixel. Fog, blending and the second stage
// are not looked at, so ChooseSpanShader must have ruled them out.
template <ETexels kTexels, EColor kColor, EAddressing kAddressing>
void ModulatingSpan(const TriangleShading& t, const Span& span)
{
    const PixelState& s = *t.state;
    const float* p = span.start;
    const float* d = span.step;
    constexpr int kR = kPlaneAttributes + kRed, kG = kPlaneAttributes + kGreen, kB = kPlaneAttributes + kBlue,
                  kA = kPlaneAttributes + kAlpha, kU = kPlaneAttributes + kU0, kV = kPlaneAttributes + kV0;
    float z = p[kPlaneDepth], q = p[kPlaneInvW], u = p[kU], v = p[kV];
    const float dz = d[kPlaneDepth], dq = d[kPlaneInvW], du = d[kU], dv = d[kV];
    // Blue comes first to match the byte order that Channels and PackChannels work in; the planes
    // and t.color start with red.
    V4f color = {p[kB], p[kG], p[kR], p[kA]};
    const V4f dcolor = {d[kB], d[kG], d[kR], d[kA]};
    const V4f constant = {t.color[2], t.color[1], t.color[0], t.color[3]};
    constexpr float k = 1.0f / 255.0f;
    const V4f scale = {k, k, k, k};
    const TexelSampler& sampler = t.samplers[0];
    // OR-ing in full alpha makes the alpha product return the input alpha. Stage 0 is read only in
    // textured instances, which are chosen only after Modulates has found the stage non-null.
    const uint32_t opaque = kTexels != ETexels::kNone && (s.stages[0]->alphaOp & kStageOpaqueTexture) ? 0xFF000000u : 0;
    const bool depthOn = UsesDepth(s), depthTest = depthOn && s.depthTest, depthWrite = depthOn && s.depthWrite;
    const uint32_t passMask = DepthPassMask(s.compare);
    const float bias = s.depthBias;
    uint16_t* depth = depthOn ? s.depth + static_cast<size_t>(span.y) * s.depthPitch : nullptr;
    uint32_t* out = s.color + static_cast<size_t>(span.y) * s.colorPitch;
    // The planes step in the loop header, so a pixel skipped by continue still moves them on to
    // the next one.
    for (int32_t x = span.first; x <= span.last; ++x, z += dz, q += dq, u += du, v += dv, color += dcolor) {
        // Rejects zero, negative and NaN values before the division below.
        if (!(q > 0))
            continue;
        const uint32_t zi = depthOn ? DepthValue(z, bias) : 0;
        // Testing before sampling spares hidden pixels the texture read.
        if (depthTest && !DepthPasses(passMask, zi, depth[x]))
            continue;
        const float w = 1.0f / q;
        uint32_t texel = 0;
        if constexpr (kTexels == ETexels::kBilinear)
            texel = sampler.SampleBilinear<kAddressing>(u * w, v * w) | opaque;
        else if constexpr (kTexels == ETexels::kPoint)
            texel = sampler.SamplePoint<kAddressing>(u * w, v * w) | opaque;
        // A white vertex colour leaves the texel as it is, so it is stored without unpacking.
        if constexpr (kColor == EColor::kWhite && kTexels != ETexels::kNone) {
            out[x] = texel;
        } else {
            V4f c;
            if constexpr (kColor == EColor::kInterpolated)
                c = color * w;
            else
                c = constant;
            if constexpr (kTexels != ETexels::kNone)
                c = c * Channels(texel) * scale;
            out[x] = PackChannels(c);
        }
        if (depthWrite)
            depth[x] = static_cast<uint16_t>(zi);
    }
}

// A stage that hands its input on unchanged (or no stage at all).
bool PassesInputOn(const PixelState& s, int i)
{
    const TextureStage* stage = s.stages[i];
    return stage == nullptr ||
           (!s.textured[i] && stage->colorInput != kInputTFactor && stage->alphaInput != kInputTFactor);
}

// The first stage modulating the vertex colour with its texture, colour and
// alpha alike.
bool Modulates(const PixelState& s)
{
    // The whole argument is compared, so a modulate that carries a scale flag goes to the general
    // span.
    const TextureStage* stage = s.stages[0];
    return stage != nullptr && s.textured[0] && stage->colorArgument == kCombineModulate &&
           stage->alphaArgument == kCombineModulate && stage->colorInput != kInputTFactor &&
           stage->alphaInput != kInputTFactor;
}

// Modulating a channel by 255 gives the channel back, rounded: so does
// anything within a twentieth of it.
bool IsWhite(const std::array<float, 4>& color)
{
    // A channel of 254.96 still rounds to 255 after modulation. The negated test makes NaN count
    // as not white.
    for (float c : color)
        if (!(std::fabs(c - 255.0f) < 0.05f))
            return false;
    return true;
}

// Turns the sampler's addressing into a template argument, which keeps the switch out of the pixel
// loop.
template <ETexels kTexels, EColor kColor>
SpanShader ChooseAddressing(EAddressing addressing)
{
    switch (addressing) {
        case EAddressing::kWrapPowerOfTwo:
            return &ModulatingSpan<kTexels, kColor, EAddressing::kWrapPowerOfTwo>;
        case EAddressing::kWrap:
            return &ModulatingSpan<kTexels, kColor, EAddressing::kWrap>;
        default:
            return &ModulatingSpan<kTexels, kColor, EAddressing::kClamp>;
    }
}

template <EColor kColor>
SpanShader ChooseModulatingSpan(const TriangleShading& t)
{
    const PixelState& s = *t.state;
    // Without a texture there is no texel to store directly, so white is drawn like any constant
    // colour, and the addressing has no effect. This test comes before the sampler is consulted,
    // since only a textured stage has one ready.
    if (PassesInputOn(s, 0))
        return &ModulatingSpan < ETexels::kNone, kColor == EColor::kWhite ? EColor::kConstant : kColor,
               EAddressing::kWrapPowerOfTwo > ;
    const TexelSampler& sampler = t.samplers[0];
    return sampler.Bilinear() ? ChooseAddressing<ETexels::kBilinear, kColor>(sampler.Addressing())
                              : ChooseAddressing<ETexels::kPoint, kColor>(sampler.Addressing());
}

void GeneralSpan(const TriangleShading& t, const Span& span)
{
    // A working copy, because the span's start values are const. All kPlaneCount values are
    // stepped, padding included: 2 + 9 rounded up to 12.
    alignas(16) float pixel[kPlaneCount];
    std::copy(span.start, span.start + kPlaneCount, pixel);
    for (int32_t x = span.first; x <= span.last; ++x) {
        if (pixel[kPlaneInvW] > 0)
            ShadePixel(t, x, span.y, pixel[kPlaneDepth], pixel + kPlaneAttributes, 1.0f / pixel[kPlaneInvW]);
        for (int k = 0; k < kPlaneCount; ++k)
            pixel[k] += span.step[k];
    }
}

}  // namespace

SpanShader ChooseSpanShader(const TriangleShading& t)
{
    const PixelState& s = *t.state;
    // The second stage must change nothing, and the first must either change nothing or modulate
    // plainly; any other state needs ShadePixel.
    if (s.blend || s.fog || !PassesInputOn(s, 1) || !(PassesInputOn(s, 0) || Modulates(s)))
        return &GeneralSpan;
    if (!t.constantColor)
        return ChooseModulatingSpan<EColor::kInterpolated>(t);
    return IsWhite(t.color) ? ChooseModulatingSpan<EColor::kWhite>(t) : ChooseModulatingSpan<EColor::kConstant>(t);
}

// Runs the whole pipeline for one pixel. A failed depth test returns before anything is written.
void ShadePixel(const TriangleShading& t, int32_t x, int32_t y, float z, const float* attributesOverW, float w)
{
    const PixelState& s = *t.state;
    uint16_t* depth = nullptr;
    uint32_t zi = 0;
    if (UsesDepth(s)) {
        depth = s.depth + static_cast<size_t>(y) * s.depthPitch + x;
        zi = DepthValue(z, s.depthBias);
        if (s.depthTest && !DepthPasses(DepthPassMask(s.compare), zi, *depth))
            return;
    }
    float at[kAttributeCount];
    for (int k = 0; k < kAttributeCount; ++k)
        at[k] = attributesOverW[k] * w;
    // Relies on red, green, blue and alpha being adjacent attributes in the same order as t.color.
    if (t.constantColor)
        std::copy(t.color.begin(), t.color.end(), at + kRed);
    Rgba result{at[kRed], at[kGreen], at[kBlue], at[kAlpha]};
    // Each stage's result is the next one's input, starting from the vertex colour.
    for (int i = 0; i < kStages; ++i) {
        const TextureStage* stage = s.stages[i];
        if (stage == nullptr)
            continue;
        Rgba in = result;
        // The factor can replace colour and alpha independently, so a stage may take its colour
        // from tfactor and keep the incoming alpha.
        if (stage->colorInput == kInputTFactor || stage->alphaInput == kInputTFactor) {
            Rgba factor = Unpack(s.tfactor);
            if (stage->colorInput == kInputTFactor)
                in = {factor.r, factor.g, factor.b, in.a};
            if (stage->alphaInput == kInputTFactor)
                in.a = factor.a;
        }
        if (!s.textured[i]) {
            result = in;
            continue;
        }
        // Coordinates lie in pairs, so stage 1 reads kU0 + 2 = kU1 and kV0 + 2 = kV1.
        Rgba texel = Unpack(t.samplers[i].Sample(at[kU0 + 2 * i], at[kV0 + 2 * i]));
        float colorAlpha = (stage->colorOp & kStageOpaqueTexture) ? 255.0f : texel.a;
        float alpha = (stage->alphaOp & kStageOpaqueTexture) ? 255.0f : texel.a;
        // No clamp is needed here, because the result is clamped before blending and again in
        // Pack.
        if (stage->colorArgument == kCombineModulate) {  // the usual case, kept inline
            constexpr float k = 1.0f / 255.0f;
            result.r = in.r * texel.r * k;
            result.g = in.g * texel.g * k;
            result.b = in.b * texel.b * k;
        } else {
            result.r = Combine(stage->colorArgument, in.r, texel.r, colorAlpha);
            result.g = Combine(stage->colorArgument, in.g, texel.g, colorAlpha);
            result.b = Combine(stage->colorArgument, in.b, texel.b, colorAlpha);
        }
        result.a = stage->alphaArgument == kCombineModulate ? in.a * alpha * (1.0f / 255.0f)
                                                            : Combine(stage->alphaArgument, in.a, alpha, alpha);
    }
    // A factor of 1 keeps the colour and 0 gives pure fog: red 200 with fog red 100 at 0.25
    // becomes 125. Alpha is left alone.
    if (s.fog) {
        float f = std::clamp(at[kFog], 0.0f, 1.0f);
        Rgba fog = Unpack(s.fogColor);
        result.r = fog.r + (result.r - fog.r) * f;
        result.g = fog.g + (result.g - fog.g) * f;
        result.b = fog.b + (result.b - fog.b) * f;
    }
    uint32_t* pixel = s.color + static_cast<size_t>(y) * s.colorPitch + x;
    if (s.blend) {
        Rgba dest = Unpack(*pixel);
        // Clamped before blending so that the source factors stay within 0..1.
        Rgba src{Clamp255(result.r), Clamp255(result.g), Clamp255(result.b), Clamp255(result.a)};
        // Source alpha 128 with the source-alpha and inverse-source-alpha factors mixes 200 over
        // 100 to about 150. Alpha goes through the same factors, so a colour factor uses alpha
        // itself there. Pack clamps sums above 255.
        auto channel = [&](float source, float destination) {
            return source * Factor(s.sourceFactor, source, src.a, destination, dest.a) +
                   destination * Factor(s.destFactor, source, src.a, destination, dest.a);
        };
        result = {channel(src.r, dest.r), channel(src.g, dest.g), channel(src.b, dest.b), channel(src.a, dest.a)};
    }
    *pixel = Pack(result);
    // The pointer is also set when depth is only tested, hence the second check.
    if (depth != nullptr && s.depthWrite)
        *depth = static_cast<uint16_t>(zi);
}

}  // namespace raster
