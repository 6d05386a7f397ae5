/*
 * Gathers what can change a probe's answer into one text, and stores that text's hash together
 * with the answer's flags as a single string in the settings. Reading hashes the caller's setting
 * again and takes the stored flags only if the hash matches, so a changed setting reads as no
 * answer. Writer and reader share the digest and the bit layout, and must change together.
 */
#include "render/probe/RememberedProbeAnswer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <sys/utsname.h>

#include "foundation/settings/RegistrySettings.h"

namespace {

// The variables that choose the display, the GL driver and how Qt reaches it.
constexpr const char* kSettingVariables[] = {
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "XDG_SESSION_TYPE",
    "QT_QPA_PLATFORM",
    "QT_XCB_GL_INTEGRATION",
    "QT_OPENGL",
    "LD_LIBRARY_PATH",
    "LIBGL_ALWAYS_SOFTWARE",
    "LIBGL_DRIVERS_PATH",
    "GALLIUM_DRIVER",
    "MESA_LOADER_DRIVER_OVERRIDE",
    "__GLX_VENDOR_LIBRARY_NAME",
    "__EGL_VENDOR_LIBRARY_FILENAMES",
    "__EGL_VENDOR_LIBRARY_DIRS",
};

const CString kAnswerValue("Answer");

std::mutex& ExtraLock()
{
    static std::mutex lock;
    return lock;
}

std::string& Extra()
{
    static std::string extra;
    return extra;
}

// 64-bit FNV-1a: the kept text stays short whatever the variables hold.
std::string Digest(const std::string& text)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed, and the
        // hash would differ between platforms.
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    // Sixteen digits and the terminator; the zero padding keeps the length fixed, which the
    // reader's size check relies on.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// These bit positions are the stored format: OpenGL with software gives 1 + 4 = 5. Four flags
// reach 15 at most, which still fits one hexadecimal digit.
uint32_t ToBits(const RendererProbeFlags& flags)
{
    return (flags.openGL ? 1u : 0u) | (flags.direct3D7 ? 2u : 0u) | (flags.software ? 4u : 0u) |
           (flags.knownDevice ? 8u : 0u);
}

}  // namespace

void SetProbeSettingExtra(std::string extra)
{
    std::lock_guard hold(ExtraLock());
    Extra() = std::move(extra);
}

std::string DescribeProbeSetting(const RendererProbeFlags& preferences)
{
    // A home folder shared by machines keeps one answer for each.
    std::string text;
    struct utsname system {};
    if (uname(&system) == 0)
        text += std::string("host=") + system.nodename + '\n';
    for (const char* name : kSettingVariables) {
        text += name;
        // An unset variable leaves its bare name and an empty one leaves "NAME=", so the two give
        // different digests.
        if (const char* value = std::getenv(name)) {
            text += '=';
            text += value;
        }
        text += '\n';
    }
    {
        std::lock_guard hold(ExtraLock());
        text += Extra();
    }
    // The leading newline ends the extra text, which may not end in one itself.
    text += "\nprefer " + std::to_string(ToBits(preferences));
    return text;
}

bool ReadRememberedProbeAnswer(const std::string& setting, RendererProbeFlags& answer)
{
    CString kept;
    if (!RegistryReadString(CString(kRendererProbeAnswerKey), kAnswerValue, kept))
        return false;
    // "<digest> <bits>", the bits a single hexadecimal digit; an unconfirmed
    // answer ends in a further '?'.
    const std::string digest = Digest(setting);
    const std::string text = kept.ToUtf8();
    // A confirmed text has 16 + 2 = 18 characters; the '?' of an unconfirmed one makes 19 and
    // fails here. The size test must come first, as it makes the indexing after it valid.
    if (text.size() != digest.size() + 2 || text.compare(0, digest.size(), digest) != 0 || text[digest.size()] != ' ')
        return false;
    const char bits = text.back();
    uint32_t value = 0;
    if (bits >= '0' && bits <= '9')
        value = static_cast<uint32_t>(bits - '0');
    else if (bits >= 'a' && bits <= 'f')
        value = static_cast<uint32_t>(bits - 'a' + 10);
    else
        return false;
    // Reached only once the whole text has passed, so a false return leaves the caller's answer
    // untouched.
    answer.openGL = (value & 1u) != 0;
    answer.direct3D7 = (value & 2u) != 0;
    answer.software = (value & 4u) != 0;
    answer.knownDevice = (value & 8u) != 0;
    return true;
}

void RememberProbeAnswer(const std::string& setting, const RendererProbeFlags& answer, bool confirmed)
{
    char bits[2];
    std::snprintf(bits, sizeof bits, "%x", ToBits(answer));
    const std::string text = Digest(setting) + " " + bits + (confirmed ? "" : "?");
    // A store that cannot be written costs the next start a probe, nothing more.
    static_cast<void>(RegistryWriteString(CString(kRendererProbeAnswerKey), kAnswerValue, CString(text.c_str())));
}
