// Our DirectDraw 7 layer's drivers, derived from the OpenGL driver underneath:
// one primary display driver whose identifier carries the GL renderer text,
// the GL library's file name, the Mesa version and the PCI ids of the first
// DRM card, whose modes are the usual desktop sizes the GL viewport can hold,
// and whose Direct3D 7 devices can do what the GL driver can. A software GL renderer gives only the
// emulation device; a hardware one adds the HAL and the transform-and-
// lighting HAL devices.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "render/dx7/DX7Device.h"
#include "render/dx7/DX7System.h"
#include "render/gl/GLBinding.h"
#include "render/probe/GLProbeWindow.h"

// The driver file the identifier names.
inline constexpr const char* kGLDriverFile = "libGL.so.1";

// The layer's own version.
inline constexpr uint16_t kDX7LayerVersion[4] = {7, 0, 0, 1};

// Vendor and device id of the first /sys/class/drm/card<N>/device that has
// both readable (hexadecimal text, "0x8086"); false, and both 0, when none has.
bool ReadDisplayPciIds(const std::string& sysRoot, uint32_t& vendorId, uint32_t& deviceId);

// The driver as the probe window's texts and limits describe it. A GL
// renderer that rasterises in software offers only the emulation device,
// unless it is taken for hardware (a test setting).
DX7Driver DescribeGLDriver(const CGLProbeWindow& driver, uint32_t vendorId, uint32_t deviceId,
                           bool takeForHardware = false);

// The environment variable that makes the process take its GL renderer for a
// hardware one ("1"), so that the Direct3D 7 devices of a machine without a
// hardware GL driver can be tried: for tests only.
inline constexpr const char* kTakeGLForHardwareVariable = "ZM_TEST_DX7_HARDWARE";

struct GLDX7LossState;

class ISoftPresentTargets;

class CGLDX7System final : public IDX7System {
public:
    // The handle the layer's own GL contexts are bound with (they draw only
    // into framebuffer objects).
    static constexpr WindowHandle kOffscreenWindow = 1;

    CGLDX7System(GLBindingFactory bindings, std::string sysRoot);

    std::vector<DX7Driver> EnumerateDrivers() override;
    void GetVersion(uint16_t (&words)[4]) const override;
    // A DirectDraw object with a GL context of its own, made current on the
    // calling thread.
    int32_t CreateDirectDraw(const DX7Guid* driver, std::shared_ptr<IDX7DirectDraw>& result) override;
    // Every handle but 0 and the closed ones is a window, its own top-level
    // window, at the screen's origin; with window targets, only the handles
    // they know (the views that exist).
    bool IsWindow(WindowHandle window) const override;
    bool MapWindowRect(WindowHandle window, CPixelRect& rect) const override;

    // The primary surface's size for DirectDraw objects made from now on.
    void SetScreenSize(uint32_t width, uint32_t height);
    // Windows with pixels of their own (the desktop's views), which blits to
    // the primary surface of DirectDraw objects made from now on land in.
    void SetWindowTargets(ISoftPresentTargets* windows);
    // Takes the GL renderer for a hardware one at the next first enumeration.
    void TakeGLForHardware(bool hardware);
    // Surface-format codes the devices take as textures (by default the RGB,
    // luminance and alpha formats).
    void SetTextureFormats(std::vector<int32_t> codes);
    // Texture size rules of every device: largest side and triangle texture
    // caps (power of two 0x2, square 0x20); a texture surface above the side is refused.
    void SetTextureLimits(uint32_t maxSide, uint32_t textureCaps);
    // ---- Test hooks
    void CloseWindow(WindowHandle window);
    // Loses every surface of every object; the cooperative level fails the
    // next failingTests tests (negative: until the next SimulateLoss).
    void SimulateLoss(int32_t failingTests);

private:
    GLBindingFactory m_Bindings;
    std::string m_SysRoot;
    mutable std::mutex m_Lock;
    bool m_Known = false;
    std::vector<DX7Driver> m_Drivers;
    std::shared_ptr<GLDX7LossState> m_Loss;
    uint32_t m_ScreenWidth = 1024;
    uint32_t m_ScreenHeight = 768;
    std::set<WindowHandle> m_ClosedWindows;
    std::vector<int32_t> m_TextureFormats{1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 21, 22};
    ISoftPresentTargets* m_Windows = nullptr;
    bool m_TakeForHardware = false;
};

// Queries the GL driver through a probe context made with the bindings (empty:
// the process's probe bindings) once, at the first enumeration that finds one;
// no GL context means no driver. sysRoot is where the PCI ids are read.
std::shared_ptr<IDX7System> CreateGLDX7System(GLBindingFactory bindings = {}, std::string sysRoot = "/sys");

// What the process entry calls once: our DirectDraw layer over the GL driver,
// presenting into the windows' own pixels when given (the desktop's views),
// the probe's GL contexts from the bindings (those of the GL the views draw
// with on the desktop, headless ones in tests), and the probe behind the
// render-context factory's automatic kind. The environment variable above
// makes the layer take the GL renderer for hardware.
void InstallGLRendererProbe(GLBindingFactory probeBindings, ISoftPresentTargets* windows = nullptr);
