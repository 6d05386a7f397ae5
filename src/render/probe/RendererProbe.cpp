#include "render/probe/RendererProbe.h"

#include <mutex>
#include <string>

#include "foundation/settings/RegistrySettings.h"
#include "render/RenderContextFactory.h"
#include "render/probe/GLProbeWindow.h"
#include "render/probe/RememberedProbeAnswer.h"

namespace {

using ProbeFlags = RendererProbeFlags;

struct ProbeState {
    std::mutex lock;
    // What the probe found (or the last start kept), narrowed by rechecks.
    ProbeFlags found;
    // The kinds switched off since: a later probe's answer keeps them off.
    ProbeFlags switchedOff;
    bool probed = false;
    bool remember = false;
    // The found flags are the last start's answer, not yet probed again.
    bool remembered = false;
};

ProbeState& SharedState()
{
    static ProbeState state;
    return state;
}

// The found flags without the kinds switched off; under the lock.
ProbeFlags Effective(const ProbeState& state)
{
    ProbeFlags flags = state.found;
    flags.openGL = flags.openGL && !state.switchedOff.openGL;
    flags.direct3D7 = flags.direct3D7 && !state.switchedOff.direct3D7;
    flags.software = flags.software && !state.switchedOff.software;
    return flags;
}

ProbeFlags CopyFlags()
{
    ProbeState& state = SharedState();
    std::lock_guard hold(state.lock);
    return Effective(state);
}

bool IsAvailableIn(const ProbeFlags& flags, int32_t kind)
{
    switch (kind) {
        case CRendererInfo::kOpenGL:
            return flags.openGL;
        case CRendererInfo::kDirect3D7:
            return flags.direct3D7;
        case CRendererInfo::kSoftware:
            return flags.software;
        case CRendererProbe::kHardware:
            return flags.openGL || flags.direct3D7;
        default:
            return false;
    }
}

// Only the text "1" switches a renderer off; a number 1 or "true" does not.
bool PreferenceSwitchesOff(const char* name)
{
    CString value;
    return RegistryReadString(CString(kRendererPreferencesKey), CString(name), value) && value == CString("1");
}

void ReadDisablePreferences(ProbeFlags& flags)
{
    if (PreferenceSwitchesOff("DisableGL"))
        flags.openGL = false;
    if (PreferenceSwitchesOff("DisableDX7"))
        flags.direct3D7 = false;
    if (PreferenceSwitchesOff("DisableSW"))
        flags.software = false;
}

// The default Direct3D 7 device, or false when none passes the filter.
bool SelectDefaultDevice(CDeviceRecord& chosen)
{
    CDeviceEnumerator enumerator;
    enumerator.Enumerate(CRendererProbe::Direct3DDeviceFilter);
    return enumerator.SelectDevice(&chosen, 0) >= 0;
}

void CheckDeviceTable(ProbeFlags& flags)
{
    // Without a Direct3D 7 device that passes the filter neither hardware
    // renderer is trusted, however well the OpenGL driver would do.
    CDeviceRecord chosen;
    if (!SelectDefaultDevice(chosen)) {
        flags.openGL = false;
        flags.direct3D7 = false;
        return;
    }
    const KnownDeviceRow* row = FindKnownDevice(GetKnownDeviceTable(), chosen);
    if (!row)
        return;
    flags.knownDevice = true;
    if (row->action == CRendererInfo::kOpenGL)
        flags.openGL = false;
    else if (row->action == CRendererInfo::kDirect3D7)
        flags.direct3D7 = false;
}

void CheckDirect3D7(ProbeFlags& flags)
{
    if (!flags.direct3D7)
        return;
    CDeviceRecord chosen;
    if (!SelectDefaultDevice(chosen) || !chosen.hardware)
        flags.direct3D7 = false;
}

void CheckOpenGL(ProbeFlags& flags)
{
    if (!flags.openGL)
        return;
    CGLProbeWindow window;
    window.Query();
    const bool usable = window.HasExtensions(CRendererProbe::kRequiredGLExtensions);
    window.Clear();
    if (!usable)
        flags.openGL = false;
}

// Every kind the preferences leave on, the preferences read now.
ProbeFlags PreferredFlags()
{
    ProbeFlags flags;
    flags.openGL = flags.direct3D7 = flags.software = true;
    ReadDisablePreferences(flags);
    return flags;
}

// The whole probe, from the preferences' flags.
ProbeFlags ProbeDrivers(ProbeFlags flags)
{
    CheckDeviceTable(flags);
    CheckDirect3D7(flags);
    CheckOpenGL(flags);
    return flags;
}

// Marks kinds switched off under the lock: set flags of the change's
// argument switch their kinds off.
template <typename Change>
void SwitchOff(Change change)
{
    ProbeState& state = SharedState();
    std::lock_guard hold(state.lock);
    change(state.switchedOff);
}

// clang-format off
constexpr KnownDeviceRow kShippedKnownDevices[] = {
    {0xFFFF, 0xFFFF, 0, 0, 0, {0, 0, 0, 0}, 4},
};
// clang-format on

}  // namespace

std::span<const KnownDeviceRow> GetKnownDeviceTable()
{
    return kShippedKnownDevices;
}

const KnownDeviceRow* FindKnownDevice(std::span<const KnownDeviceRow> table, const CDeviceRecord& record)
{
    for (const KnownDeviceRow& row : table) {
        if (row.vendorId == 0xFFFF)
            break;
        const bool sameDevice =
            row.vendorId == record.identifier.vendorId && row.deviceId == record.identifier.deviceId;
        bool sameDriver = true;
        for (size_t word = 0; word < 4; ++word)
            sameDriver = sameDriver && row.driverVersion[word] == record.driverVersion[word];
        const bool sameSystem = row.platformId == record.osVersion.platformId &&
                                row.majorVersion == record.osVersion.majorVersion &&
                                row.minorVersion == record.osVersion.minorVersion;
        if (sameDevice && sameDriver && sameSystem)
            return &row;
    }
    return nullptr;
}

CRendererProbe::CRendererProbe()
{
    ProbeState& state = SharedState();
    std::lock_guard hold(state.lock);
    if (state.probed)
        return;
    const ProbeFlags preferred = PreferredFlags();
    const std::string setting = state.remember ? DescribeProbeSetting(preferred) : std::string();
    if (state.remember && ReadRememberedProbeAnswer(setting, state.found)) {
        // Kept unconfirmed until this start probes again: a start that fails
        // or crashes with it leaves the next one to probe.
        RememberProbeAnswer(setting, state.found, false);
        state.remembered = state.probed = true;
        return;
    }
    state.found = ProbeDrivers(preferred);
    state.probed = true;
    if (state.remember)
        RememberProbeAnswer(setting, state.found);
}

void CRendererProbe::RememberAnswers(bool remember)
{
    ProbeState& state = SharedState();
    std::lock_guard hold(state.lock);
    state.remember = remember;
}

bool CRendererProbe::ConfirmRememberedAnswer()
{
    ProbeState& state = SharedState();
    ProbeFlags kept;
    {
        std::lock_guard hold(state.lock);
        if (!state.remembered)
            return false;
        state.remembered = false;
        kept = state.found;
    }
    // Outside the lock: the frames go on asking while the driver is probed.
    const ProbeFlags preferred = PreferredFlags();
    const std::string setting = DescribeProbeSetting(preferred);
    const ProbeFlags found = ProbeDrivers(preferred);
    {
        std::lock_guard hold(state.lock);
        state.found = found;
    }
    RememberProbeAnswer(setting, found);
    return found != kept;
}

bool CRendererProbe::IsAvailable(int32_t kind) const
{
    return IsAvailableIn(CopyFlags(), kind);
}

int32_t CRendererProbe::ChooseRenderer() const
{
    const ProbeFlags flags = CopyFlags();
    uint32_t stored = 0;
    if (RegistryReadDWORD(CString(kRendererPreferencesKey), CString("ClientRenderer"), stored)) {
        const auto kind = static_cast<int32_t>(stored);
        if (IsAvailableIn(flags, kind)) {
            // The hardware kind names no context: take the hardware renderer
            // the default order would.
            if (kind == kHardware)
                return flags.direct3D7 ? CRendererInfo::kDirect3D7 : CRendererInfo::kOpenGL;
            return kind;
        }
    }
    if (flags.direct3D7)
        return CRendererInfo::kDirect3D7;
    if (flags.openGL)
        return CRendererInfo::kOpenGL;
    if (flags.software)
        return CRendererInfo::kSoftware;
    return CRendererInfo::kNone;
}

void CRendererProbe::DisableRenderer(int32_t kind)
{
    SwitchOff([kind](ProbeFlags& flags) {
        if (kind == CRendererInfo::kOpenGL)
            flags.openGL = true;
        else if (kind == CRendererInfo::kDirect3D7)
            flags.direct3D7 = true;
        else if (kind == CRendererInfo::kSoftware)
            flags.software = true;
    });
}

void CRendererProbe::KeepOnly(int32_t kind)
{
    if (kind != CRendererInfo::kOpenGL && kind != CRendererInfo::kDirect3D7 && kind != CRendererInfo::kSoftware)
        return;
    SwitchOff([kind](ProbeFlags& off) {
        off.openGL = off.openGL || kind != CRendererInfo::kOpenGL;
        off.direct3D7 = off.direct3D7 || kind != CRendererInfo::kDirect3D7;
        off.software = off.software || kind != CRendererInfo::kSoftware;
    });
}

void CRendererProbe::ApplyRequestedMode(const CRendererInfo& request)
{
    if (request.kind == kHardware)
        DisableRenderer(CRendererInfo::kSoftware);
    else if (request.kind == CRendererInfo::kSoftware)
        SwitchOff([](ProbeFlags& off) { off.openGL = off.direct3D7 = true; });
}

void CRendererProbe::Recheck()
{
    ProbeState& state = SharedState();
    std::lock_guard hold(state.lock);
    // Kinds switched off are not asked about.
    ProbeFlags flags = Effective(state);
    CheckDirect3D7(flags);
    CheckOpenGL(flags);
    state.found.direct3D7 = state.found.direct3D7 && flags.direct3D7;
    state.found.openGL = state.found.openGL && flags.openGL;
}

int32_t CRendererProbe::Negotiate(const RendererSwitches& off, const CRendererInfo& request)
{
    if (off.direct3D7Off)
        DisableRenderer(CRendererInfo::kDirect3D7);
    if (off.openGLOff)
        DisableRenderer(CRendererInfo::kOpenGL);
    if (off.softwareOff)
        DisableRenderer(CRendererInfo::kSoftware);
    ApplyRequestedMode(request);
    return ChooseRenderer();
}

bool CRendererProbe::IsDirect3D7Available() const
{
    return CopyFlags().direct3D7;
}

bool CRendererProbe::IsOpenGLAvailable() const
{
    return CopyFlags().openGL;
}

bool CRendererProbe::IsSoftwareAvailable() const
{
    return CopyFlags().software;
}

bool CRendererProbe::IsKnownDevice() const
{
    return CopyFlags().knownDevice;
}

int32_t CRendererProbe::Direct3DDeviceFilter(const DX7DriverCaps&, const DX7DeviceDesc& desc)
{
    // Select argument 2, modulate, modulate 2x, add.
    constexpr uint32_t kTextureOps = 0x5C;
    // One, source alpha, inverse source alpha, destination colour, inverse destination colour.
    constexpr uint32_t kSourceBlends = 0x332;
    // One, source colour, source alpha, inverse source alpha.
    constexpr uint32_t kDestBlends = 0x36;
    const bool usable = (desc.textureOpCaps & kTextureOps) == kTextureOps &&
                        (desc.triCaps.srcBlendCaps & kSourceBlends) == kSourceBlends &&
                        (desc.triCaps.destBlendCaps & kDestBlends) == kDestBlends;
    return usable ? kDX7Ok : kDX7Fail;
}

void CRendererProbe::ResetForTest()
{
    ProbeState& state = SharedState();
    std::lock_guard hold(state.lock);
    state.found = state.switchedOff = ProbeFlags();
    state.probed = state.remember = state.remembered = false;
}

void InstallRendererProbe()
{
    GetRenderContextFactory().SetProbe([] { return CRendererProbe().ChooseRenderer(); });
}
