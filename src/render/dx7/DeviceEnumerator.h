// The Direct3D 7 devices of the machine: every DirectDraw driver is walked
// with its display modes and devices, the devices that pass a caller's
// capability filter and have a usable mode are kept in one process-wide list
// of 20 records, and a default device is chosen from it.
//
// The list is shared by every enumerator of the process (the renderer probe's
// and each Direct3D 7 context's), on whatever thread they run; it is only
// touched under one lock, and each enumerator hands out copies of the records
// it saw, so a later enumeration elsewhere never changes a record in use.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "render/dx7/DX7System.h"
#include "render/dx7/OSVersion.h"

// Results in the DirectX manner: negative is failure.
inline constexpr int32_t kDX7Ok = 0;
inline constexpr int32_t kDX7Fail = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kDX7InvalidArg = static_cast<int32_t>(0x80070057u);

// One enumerated Direct3D 7 device with its driver's data.
struct CDeviceRecord {
    // The device name, for devices of the primary display driver only.
    char name[260] = {};
    DX7DeviceDesc deviceDesc;
    // The description's hardware-rasterisation bit, or 0.
    uint32_t hardware = 0;
    DX7DeviceIdentifier identifier;
    uint32_t reserved = 0;
    // Major, minor, build, revision of the driver's file.
    uint16_t driverVersion[4] = {};
    OSVersionInfo osVersion;
    DX7DriverCaps driverCaps;
    DX7DriverCaps helCaps;
    // The 640 x 480 x 16 mode, zero when the device has none.
    DX7DisplayMode fullScreenMode;
    int32_t windowed = 0;
    int32_t stereo = 0;
    DX7Guid deviceGUID;
    DX7Guid driverGUID;
    bool hasDriverGUID = false;
    // The driver's modes this device can render to, sorted.
    std::vector<DX7DisplayMode> modes;
    // Index of the full-screen mode in the list.
    uint32_t currentMode = 0;
    // A device of the primary display driver, which can render into a window.
    int32_t desktopCompatible = 0;
    int32_t stereoCompatible = 0;

    // The GUIDs as the device creation takes them; each points into the
    // record itself, so a copy points into the copy.
    const DX7Guid* DeviceGUIDPointer() const { return &deviceGUID; }
    // Null for the primary display driver.
    const DX7Guid* DriverGUIDPointer() const { return hasDriverGUID ? &driverGUID : nullptr; }
    uint32_t ModeCount() const { return static_cast<uint32_t>(modes.size()); }
};

// A capability test on a device: a negative result turns it away.
using DeviceFilter = std::function<int32_t(const DX7DriverCaps& driverCaps, const DX7DeviceDesc& desc)>;

// Width, then height, then bit count, ascending.
bool DisplayModeLess(const DX7DisplayMode& left, const DX7DisplayMode& right);

// The first depth-buffer format of the driver's device (by device GUID) whose
// depth equals the one asked for in format, copied whole into format; format
// stays as it was when none matches. kDX7Fail for a null driver.
int32_t FindZBufferFormat(const DX7Driver* driver, const DX7Guid& device, DX7PixelFormat& format);

class CDeviceEnumerator {
public:
    static constexpr int32_t kListSize = 20;
    // SelectDevice flag: software devices only.
    static constexpr uint32_t kSoftwareOnly = 1;

    // Starts the shared list again from the front (the records stay until
    // overwritten).
    CDeviceEnumerator();
    // Frees the mode lists of the accepted records.
    virtual ~CDeviceEnumerator();
    CDeviceEnumerator(const CDeviceEnumerator&) = delete;
    CDeviceEnumerator& operator=(const CDeviceEnumerator&) = delete;

    // Walks every driver and fills the list from the accepted count on; the
    // filter may be empty. kDX7Fail without DirectDraw, without a device or
    // without an accepted one.
    int32_t Enumerate(DeviceFilter filter);
    // Copies the default device of the last Enumerate into the record: the
    // transform-and-lighting HAL, else another hardware device, else a
    // software device, else the reference rasteriser; with kSoftwareOnly
    // only the software ones. Only desktop-compatible devices qualify.
    // kDX7InvalidArg for a null record, kDX7Fail when none qualifies.
    int32_t SelectDevice(CDeviceRecord* chosen, uint32_t flags);
    void FreeModeLists();

    // The records this enumerator accepted, as copies.
    const std::vector<CDeviceRecord>& GetAcceptedRecords() const { return m_Accepted; }
    // The shared counts (devices accepted and seen since the last construction).
    static int32_t GetAcceptedCount();
    static int32_t GetEnumeratedCount();

private:
    std::vector<CDeviceRecord> m_Accepted;
};
