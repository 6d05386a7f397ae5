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
#include <string>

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

// The driver as the probe window's texts and limits describe it.
DX7Driver DescribeGLDriver(const CGLProbeWindow& driver, uint32_t vendorId, uint32_t deviceId);

// Queries the GL driver through a probe context made with the bindings (empty:
// the process's probe bindings) once, at the first enumeration that finds one;
// no GL context means no driver. sysRoot is where the PCI ids are read.
std::shared_ptr<IDX7System> CreateGLDX7System(GLBindingFactory bindings = {}, std::string sysRoot = "/sys");

// What the process entry calls once: our DirectDraw layer over the GL driver,
// the probe's GL contexts from the bindings (headless ones will do), and the
// probe behind the render-context factory's automatic kind.
void InstallGLRendererProbe(GLBindingFactory probeBindings);
