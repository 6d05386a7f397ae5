// A DirectDraw layer made of a table of made-up drivers, so every branch of
// the device walk can be reached, with builders for the usual drivers.
#pragma once

#include <atomic>
#include <utility>
#include <vector>

#include "render/dx7/DX7System.h"

class CFakeDX7System : public IDX7System {
public:
    explicit CFakeDX7System(std::vector<DX7Driver> drivers, bool canCreate = true)
        : m_Drivers(std::move(drivers)), m_CanCreate(canCreate)
    {
    }
    std::vector<DX7Driver> EnumerateDrivers() override
    {
        ++m_Enumerations;
        return m_Drivers;
    }
    bool CanCreateDrivers() const override { return m_CanCreate; }
    void GetVersion(uint16_t (&words)[4]) const override
    {
        const uint16_t version[4] = {7, 0, 0, 1};
        std::copy(version, version + 4, words);
    }
    int Enumerations() const { return m_Enumerations; }

private:
    std::vector<DX7Driver> m_Drivers;
    bool m_CanCreate;
    std::atomic<int> m_Enumerations{0};
};

namespace fake_dx7 {

// What the renderers need: the stage operations and blend factors.
inline DX7DeviceDesc CapableDesc(const DX7Guid& guid, uint32_t devCaps)
{
    DX7DeviceDesc desc;
    desc.deviceGUID = guid;
    desc.devCaps = devCaps;
    desc.textureOpCaps = 0xFF;
    desc.triCaps.srcBlendCaps = 0x7F3;
    desc.triCaps.destBlendCaps = 0xFF;
    desc.deviceRenderBitDepth = kBitDepth16 | kBitDepth32;
    desc.maxSimultaneousTextures = 2;
    desc.maxActiveLights = 8;
    return desc;
}

inline DX7Device Device(const char* name, const DX7Guid& guid, uint32_t devCaps)
{
    return DX7Device{name, name, CapableDesc(guid, devCaps)};
}

inline DX7Device Hal()
{
    return Device("Direct3D HAL", kHalDeviceGuid, kDevCapsHwRasterization);
}
inline DX7Device TnLHal()
{
    return Device("Direct3D T&L HAL", kTnLHalDeviceGuid, kDevCapsHwRasterization | kDevCapsHwTransformAndLight);
}
inline DX7Device Rgb()
{
    return Device("RGB Emulation", kRgbDeviceGuid, 0);
}
inline DX7Device Reference()
{
    return Device("Reference Rasterizer", kRefDeviceGuid, 0);
}

// The primary display driver with the given devices and a few modes.
inline DX7Driver Primary(std::vector<DX7Device> devices)
{
    DX7Driver driver;
    driver.description = "Primary Display Driver";
    driver.name = "display";
    driver.identifier.vendorId = 0x10DE;
    driver.identifier.deviceId = 0x0110;
    driver.driverCaps.caps2 = kCaps2CanRenderWindowed;
    driver.modes = {{800, 600, 16, 60, 0, 0}, {640, 480, 32, 60, 0, 0}, {640, 480, 16, 60, 0, 0}};
    driver.devices = std::move(devices);
    return driver;
}

// A second adapter, known by its driver GUID.
inline DX7Driver Secondary(std::vector<DX7Device> devices)
{
    DX7Driver driver = Primary(std::move(devices));
    driver.hasGuid = true;
    driver.guid = DX7Guid{0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    driver.description = "Second Display";
    return driver;
}

}  // namespace fake_dx7
