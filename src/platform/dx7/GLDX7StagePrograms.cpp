/*
 * Turns an arrangement of texture stages into a linked GL fragment program and keeps it for the
 * next request. Find looks the arrangement up; on a miss it has MakeStageShaderSource write the
 * shader text, compiles and links it, and stores the uniform locations beside the program. The
 * text is assembled from Argument and Operation, with a sampling line and a combining line per
 * stage, and FogFactor supplies the fog term. Programs belong to the context that was current when
 * they were made, so Find and Release have to run under that same context.
 */
#include "platform/dx7/GLDX7StagePrograms.h"

// Has to stand before the GL headers: it makes glext.h declare the shader and program functions
// called below.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "foundation/errors/Log.h"

namespace {

// A stage argument, as the combiner reads it: the colour channels, or the
// alpha one.
std::string Argument(uint32_t argument, bool alpha)
{
    std::string value;
    switch (argument & kTASelectMask) {
        case kTATexture:
            value = "texel";
            break;
        case kTATFactor:
            value = "textureFactor";
            break;
        case kTACurrent:
            value = "current";  // the diffuse colour before the first stage
            break;
        default:  // diffuse; the specular colour is added after the stages
            value = "gl_Color";
            break;
    }
    // The complement wraps the whole vec4 before a channel is picked, so it serves both halves: a
    // complemented texture argument becomes (vec4(1.0) - texel).a in the alpha half.
    if ((argument & kTAComplement) != 0)
        value = "(vec4(1.0) - " + value + ")";
    if (alpha)
        return value + ".a";
    return (argument & kTAAlphaReplicate) != 0 ? "vec3(" + value + ".a)" : value + ".rgb";
}

// One half of a stage; what the combiner gives for the same operation.
std::string Operation(uint32_t op, uint32_t arg1, uint32_t arg2, bool alpha)
{
    const std::string a = Argument(arg1, alpha);
    const std::string b = Argument(arg2, alpha);
    // Only operations that can leave 0..1 when their inputs lie inside it are clamped: 0.75 * 0.75
    // * 2.0 is 1.125 and becomes 1, while a plain product or a mix stays in range.
    const auto clamped = [](const std::string& value) { return "clamp(" + value + ", 0.0, 1.0)"; };
    switch (op) {
        case kTopSelectArg1:
            return a;
        case kTopSelectArg2:
            return b;
        case kTopModulate2x:
            return clamped(a + " * " + b + " * 2.0");
        case kTopModulate4x:
            return clamped(a + " * " + b + " * 4.0");
        case kTopAdd:
            return clamped(a + " + " + b);
        case kTopAddSigned:
            return clamped(a + " + " + b + " - 0.5");
        case kTopSubtract:
            return clamped(a + " - " + b);
        case kTopBlendTextureAlpha:
            // The weight is the texture's alpha whatever the arguments are: 1 gives the first
            // argument and 0 the second, hence the swapped order in mix.
            return "mix(" + b + ", " + a + ", texel.a)";
        case kTopDisable:
        case kTopBumpEnvMap:
        case kTopBumpEnvMapLuminance:
            // A bump stage's colour, and the alpha of a stage whose alpha is
            // off, pass on unchanged.
            return Argument(kTACurrent, alpha);
        default:
            return a + " * " + b;
    }
}

// Gives the share of the colour that survives the fog; the caller clamps it. In the linear case
// gl_Fog.scale is 1 / (end - start): with start 10, end 50 and distance 20 the factor is 30 / 40 =
// 0.75.
const char* FogFactor(uint32_t mode)
{
    switch (mode) {
        case GL_EXP:
            return "exp(-gl_Fog.density * fogDistance)";
        case GL_EXP2:
            return "exp(-(gl_Fog.density * fogDistance) * (gl_Fog.density * fogDistance))";
        default:
            return "(gl_Fog.end - fogDistance) * gl_Fog.scale";
    }
}

void LogRefusal(const char* what, const std::string& log)
{
    ZV_LOG(LOG_ALWAYS, u"%S", (std::string("Direct3D stage program ") + what + ": " + log).c_str());
}

std::string InfoLog(uint32_t object, bool program)
{
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating zero and is 0 when there is no log, so one byte is the
    // least that still makes a terminated string.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, log.data())
            : glGetShaderInfoLog(object, length, nullptr, log.data());
    return log.c_str();
}

}  // namespace

std::string MakeStageShaderSource(const GLDX7StageKey& key)
{
    std::string source = "#version 120\nuniform vec4 textureFactor;\n";
    for (size_t n = 0; n < key.stages.size(); ++n) {
        const std::string stage = std::to_string(n);
        source += "uniform sampler2D unit" + stage + ";\n";
        if (IsBumpOp(key.stages[n].colorOp))
            source += "uniform vec4 bumpMatrix" + stage + ";\nuniform vec2 bumpLuminance" + stage + ";\n";
    }
    // current runs through the stages; offset and brightness carry a bump stage's result to the
    // stage after it.
    source +=
        "void main()\n{\n"
        "    vec4 current = gl_Color;\n"
        "    vec4 texel;\n"
        "    vec2 offset = vec2(0.0);\n"
        "    float brightness = 1.0;\n";
    for (size_t n = 0; n < key.stages.size(); ++n) {
        const GLDX7StageOps& ops = key.stages[n];
        const std::string stage = std::to_string(n);
        const bool bumped = n > 0 && IsBumpOp(key.stages[n - 1].colorOp);
        // Dividing by q makes projected coordinates work. The offset is added after the division,
        // so q does not scale it.
        source += "    texel = texture2D(unit" + stage + ", gl_TexCoord[" + stage + "].st / gl_TexCoord[" + stage +
                  "].q" + (bumped ? " + offset" : "") + ");\n";
        if (bumped && key.stages[n - 1].colorOp == kTopBumpEnvMapLuminance)
            source += "    texel.rgb *= brightness;\n";
        // Both halves go into one constructor, so each reads current as the stage before left it.
        source += "    current = vec4(" + Operation(ops.colorOp, ops.colorArg1, ops.colorArg2, false) + ", " +
                  Operation(ops.alphaOp, ops.alphaArg1, ops.alphaArg2, true) + ");\n";
        if (IsBumpOp(ops.colorOp)) {
            // Through the matrix: du' = 00 du + 10 dv, dv' = 01 du + 11 dv.
            // The du/dv formats have no luminance of their own: it is 1.
            source += "    offset = vec2(bumpMatrix" + stage + ".x * texel.r + bumpMatrix" + stage +
                      ".z * texel.g, bumpMatrix" + stage + ".y * texel.r + bumpMatrix" + stage + ".w * texel.g);\n";
            source +=
                "    brightness = clamp(bumpLuminance" + stage + ".x + bumpLuminance" + stage + ".y, 0.0, 1.0);\n";
        }
    }
    if (key.specularSum)
        source += "    current.rgb = clamp(current.rgb + gl_SecondaryColor.rgb, 0.0, 1.0);\n";
    // Fog goes over the specular sum and changes rgb alone; alpha stays what the stages made it.
    if (key.fogMode != 0) {
        source += "    float fogDistance = abs(gl_FogFragCoord);\n";
        source += std::string("    current.rgb = mix(gl_Fog.color.rgb, current.rgb, clamp(") + FogFactor(key.fogMode) +
                  ", 0.0, 1.0));\n";
    }
    source += "    gl_FragColor = current;\n}\n";
    return source;
}

const GLDX7StageProgram* CGLDX7StagePrograms::Find(const GLDX7StageKey& key)
{
    const auto known = m_Programs.find(key);
    if (known != m_Programs.end())
        return known->second.program != 0 ? &known->second : nullptr;
    // A map keeps its elements in place, so pointers handed out earlier stay good while further
    // arrangements are added.
    GLDX7StageProgram& made = m_Programs[key];  // a refusal is kept too: it is not asked again
    const std::string source = MakeStageShaderSource(key);
    const char* text = source.c_str();
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint done = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
    if (done != GL_TRUE) {
        LogRefusal("not compiled", InfoLog(shader, false));
        glDeleteShader(shader);
        return nullptr;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    // The linked program no longer needs the shader; once detached, it is freed by the delete
    // instead of living on with the program.
    glDetachShader(program, shader);
    glDeleteShader(shader);
    glGetProgramiv(program, GL_LINK_STATUS, &done);
    if (done != GL_TRUE) {
        LogRefusal("not linked", InfoLog(program, true));
        glDeleteProgram(program);
        return nullptr;
    }
    made.program = program;
    made.textureFactor = glGetUniformLocation(program, "textureFactor");
    glUseProgram(program);
    // Sampler units are fixed per arrangement, so they are set once here; the other uniforms are
    // set through the stored locations. The key may hold at most kDX7MaxStages stages, the size of
    // the location arrays.
    for (size_t n = 0; n < key.stages.size(); ++n) {
        const std::string stage = std::to_string(n);
        glUniform1i(glGetUniformLocation(program, ("unit" + stage).c_str()), static_cast<GLint>(n));
        made.bumpMatrix[n] = glGetUniformLocation(program, ("bumpMatrix" + stage).c_str());
        made.bumpLuminance[n] = glGetUniformLocation(program, ("bumpLuminance" + stage).c_str());
    }
    // No program stays in use after one is made, and a cached answer leaves the binding alone, so
    // the caller has to bind the result itself.
    glUseProgram(0);
    return &made;
}

// Pointers from Find are dead after this. Refused arrangements are forgotten too, so they are
// tried again when next asked for.
void CGLDX7StagePrograms::Release()
{
    for (auto& [key, program] : m_Programs)
        if (program.program != 0)
            glDeleteProgram(program.program);
    m_Programs.clear();
}
