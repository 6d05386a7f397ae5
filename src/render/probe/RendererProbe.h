// Which render contexts can run in this process, decided once: every kind
// starts available and is narrowed by the user's preferences, the table of
// known display devices, the Direct3D 7 device enumeration with its
// capability filter and the OpenGL driver's extensions. Afterwards kinds can
// only be switched off, for the whole process.
//
// The flags are shared by every frame window and player thread: the first
// probe runs once under the flags' lock, and every reader works on a copy
// taken under it.
//
// A process that remembers answers takes the first probe's answer from the
// last start's (see RememberedProbeAnswer.h), so that its first frame does
// not wait for a GL context of the probe's own, and probes for real once that
// frame is shown.
#pragma once

#include <cstdint>
#include <span>

#include "playback/player/RenderContext.h"
#include "render/dx7/DeviceEnumerator.h"

// The user's renderer preferences, under the current user.
inline constexpr const char* kRendererPreferencesKey = "Software\\Zevro\\Client\\3.0\\Preferences";

// A display device known to misbehave with one renderer.
struct KnownDeviceRow {
    uint64_t vendorId = 0;
    uint64_t deviceId = 0;
    uint32_t platformId = 0;
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint16_t driverVersion[4] = {};
    // The kind switched off on a match: 2 OpenGL, 3 Direct3D 7; others none.
    int32_t action = 0;
};

// The table as shipped: only its end row, so no device matches.
std::span<const KnownDeviceRow> GetKnownDeviceTable();
// The first row before the end row (vendor 0xFFFF) that matches the record's
// vendor and device ids, driver file version and OS version; null for none.
const KnownDeviceRow* FindKnownDevice(std::span<const KnownDeviceRow> table, const CDeviceRecord& record);

// The renderers a container's own switches turn off ("-DX7_OFF", "-GL_OFF",
// "-SW_OFF" and its menu choices).
struct RendererSwitches {
    bool direct3D7Off = false;
    bool openGLOff = false;
    bool softwareOff = false;
};

class CRendererProbe {
public:
    // Kinds beyond those of CRendererInfo: a request for either hardware renderer.
    static constexpr int32_t kHardware = 6;
    // The extensions the OpenGL context cannot do without.
    static constexpr const char* kRequiredGLExtensions =
        "GL_EXT_bgra GL_WIN_swap_hint GL_ARB_multitexture GL_EXT_texture_env_combine";

    // Probes when this is the process's first probe; otherwise costs a flag test.
    CRendererProbe();

    // 2, 3, 4 by their flag; 6 when either hardware renderer is; others never.
    bool IsAvailable(int32_t kind) const;
    // "ClientRenderer" when it names an available kind (the hardware kind
    // resolves to Direct3D 7, else OpenGL), else Direct3D 7, OpenGL, software
    // in that order; 7 when none can run.
    int32_t ChooseRenderer() const;
    // 2, 3 or 4 switches that kind off; others do nothing.
    void DisableRenderer(int32_t kind);
    // Switches off every kind but 2, 3 or 4; others do nothing.
    void KeepOnly(int32_t kind);
    // A request for the hardware kind switches software off; one for software
    // switches both hardware kinds off; other requests change nothing.
    void ApplyRequestedMode(const CRendererInfo& request);
    // Tests the Direct3D 7 devices and the OpenGL driver again.
    void Recheck();
    // The container's negotiation: its switches (Direct3D 7, OpenGL, software
    // in that order), the player's request, then the choice (7: none).
    int32_t Negotiate(const RendererSwitches& off, const CRendererInfo& request);

    bool IsDirect3D7Available() const;
    bool IsOpenGLAvailable() const;
    bool IsSoftwareAvailable() const;
    bool IsKnownDevice() const;

    // The capability test every Direct3D 7 device must pass: the texture
    // stage operations and the source and destination blend factors the
    // renderers use.
    static int32_t Direct3DDeviceFilter(const DX7DriverCaps& driverCaps, const DX7DeviceDesc& desc);

    // Whether the first probe answers from the last start's answer, and
    // keeps its own for the next start. Off unless the program turns it on.
    static void RememberAnswers(bool remember);
    // When this process's answer was remembered: probes for real, takes the
    // new answer (the kinds switched off meanwhile stay off) and keeps it for
    // the next start; true when it differs. A renderer already drawing is
    // left alone. Otherwise costs a flag test. On the thread that may make
    // the probe's GL surfaces (the GUI thread).
    static bool ConfirmRememberedAnswer();

    // Forgets the probe and the switches, so the next construction probes
    // again, and stops remembering.
    static void ResetForTest();
};

// Lets the process's render-context factory resolve the automatic kind
// through a probe.
void InstallRendererProbe();
