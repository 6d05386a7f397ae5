/*
 * Builds a list of usable Direct3D devices and picks one for windowed drawing. Enumerate walks the
 * system's drivers; OnDisplayDriver prepares what a driver's devices share, and OnDevice fills a
 * record for a device and accepts it if it passes the tests. Records and counts are shared by the
 * whole process, while an enumerator keeps its own copy of the accepted records, which
 * SelectDevice reads without the lock. Constructing an enumerator restarts the shared counts, and
 * destroying one empties the shared mode lists.
 */
#include "render/dx7/DeviceEnumerator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// The process-wide list and its counts; every touch holds the lock.
struct DeviceList {
    std::mutex lock;
    std::array<CDeviceRecord, CDeviceEnumerator::kListSize> records;
    int32_t accepted = 0;
    int32_t enumerated = 0;
    DeviceFilter filter;
};

DeviceList& SharedList()
{
    static DeviceList list;
    return list;
}

// At most 259 bytes are copied, so a longer name still ends in a zero.
void CopyName(char (&target)[260], const std::string& text)
{
    std::memset(target, 0, sizeof(target));
    std::memcpy(target, text.data(), std::min(text.size(), sizeof(target) - 1));
}

// The template a driver's devices are filled from.
struct DriverTemplate {
    // Borrowed from Enumerate's driver list, which outlives the template.
    const DX7Driver* driver = nullptr;
    OSVersionInfo osVersion;
    int32_t desktopCompatible = 0;
    std::vector<DX7DisplayMode> modes;
};

// A mode is kept only if the device can render at its depth: a 16-bit mode needs kBitDepth16 in
// renderDepths.
bool KeepsMode(const DX7DisplayMode& mode, uint32_t renderDepths)
{
    switch (mode.rgbBitCount) {
        case 32:
            return (renderDepths & kBitDepth32) != 0;
        case 24:
            return (renderDepths & kBitDepth24) != 0;
        case 16:
            return (renderDepths & kBitDepth16) != 0;
        default:
            return false;
    }
}

void OnDevice(DeviceList& list, const DriverTemplate& source, const DX7Device& device)
{
    // Counted before any test, so refused devices and those past a full list are included.
    ++list.enumerated;
    if (list.accepted >= CDeviceEnumerator::kListSize)
        return;  // the list is full: nothing more is recorded
    CDeviceRecord& record = list.records[static_cast<size_t>(list.accepted)];
    // The slot counts only once accepted is raised at the end. A device refused halfway leaves its
    // data here, so the slot is cleared for the next one.
    record = CDeviceRecord();
    const DX7Driver& driver = *source.driver;
    record.hardware = device.desc.devCaps & kDevCapsHwRasterization;
    record.deviceDesc = device.desc;
    record.desktopCompatible = source.desktopCompatible;
    record.driverCaps = driver.driverCaps;
    record.helCaps = driver.helCaps;
    record.identifier = driver.identifier;
    std::copy(std::begin(driver.fileVersion), std::end(driver.fileVersion), record.driverVersion);
    record.osVersion = source.osVersion;
    record.deviceGUID = device.desc.deviceGUID;
    if (driver.hasGuid) {
        record.driverGUID = driver.guid;
        record.hasDriverGUID = true;
    } else {
        CopyName(record.name, device.name);
    }

    // A secondary adapter is only of use with its own hardware.
    if (driver.hasGuid && !record.hardware)
        return;
    // A negative answer refuses the device. The filter runs while Enumerate holds the list's lock,
    // so it must not call functions that take that lock.
    if (list.filter && list.filter(record.driverCaps, record.deviceDesc) < 0)
        return;
    for (const DX7DisplayMode& mode : source.modes) {
        if (!KeepsMode(mode, device.desc.deviceRenderBitDepth))
            continue;
        record.modes.push_back(mode);
        if (mode.surfaceCaps2 & kSurfaceCaps2StereoLeft)
            record.stereoCompatible = 1;
    }
    if (record.modes.empty())
        return;
    // The loop does not stop at a match: if several modes are 640 x 480 at 16 bits, the last one
    // wins. Without any, fullScreenMode and currentMode keep their defaults.
    for (size_t index = 0; index < record.modes.size(); ++index) {
        const DX7DisplayMode& mode = record.modes[index];
        if (mode.width == 640 && mode.height == 480 && mode.rgbBitCount == 16) {
            record.fullScreenMode = mode;
            record.currentMode = static_cast<uint32_t>(index);
        }
    }
    record.windowed = record.desktopCompatible;
    ++list.accepted;
}

void OnDisplayDriver(DeviceList& list, const DX7Driver& driver)
{
    if (driver.createFails || driver.noDirect3D)
        return;
    DriverTemplate source;
    source.driver = &driver;
    source.osVersion = ReadOSVersion();
    // Only a driver without a GUID can be desktop compatible, and only if it can render in a
    // window.
    source.desktopCompatible = !driver.hasGuid && (driver.driverCaps.caps2 & kCaps2CanRenderWindowed) ? 1 : 0;
    source.modes = driver.modes;
    // The devices' mode lists, and so the index in currentMode, follow this order. Modes of equal
    // size and depth stay in the driver's order.
    std::stable_sort(source.modes.begin(), source.modes.end(), DisplayModeLess);
    for (const DX7Device& device : driver.devices)
        OnDevice(list, source, device);
}

}  // namespace

// Width decides first, then height, then depth: 640 x 480 at 32 bits comes before 800 x 600 at 16.
bool DisplayModeLess(const DX7DisplayMode& left, const DX7DisplayMode& right)
{
    if (left.width != right.width)
        return left.width < right.width;
    if (left.height != right.height)
        return left.height < right.height;
    return left.rgbBitCount < right.rgbBitCount;
}

// On entry format carries the wanted depth; a match replaces it whole. If none matches, format
// stays unchanged and the result is still kDX7Ok; only a null driver gives kDX7Fail.
int32_t FindZBufferFormat(const DX7Driver* driver, const DX7Guid& device, DX7PixelFormat& format)
{
    if (!driver)
        return kDX7Fail;
    for (const DX7Device& offered : driver->devices) {
        if (!(offered.desc.deviceGUID == device))
            continue;
        for (const DX7PixelFormat& candidate : offered.zBufferFormats) {
            if (candidate.zBufferBitDepth == format.zBufferBitDepth) {
                format = candidate;
                return kDX7Ok;
            }
        }
    }
    return kDX7Ok;
}

CDeviceEnumerator::CDeviceEnumerator()
{
    DeviceList& list = SharedList();
    std::lock_guard hold(list.lock);
    list.filter = nullptr;
    list.enumerated = 0;
    list.accepted = 0;
}

CDeviceEnumerator::~CDeviceEnumerator()
{
    FreeModeLists();
}

int32_t CDeviceEnumerator::Enumerate(DeviceFilter filter)
{
    // Asked before the lock: the layer may question the GL driver.
    const std::shared_ptr<IDX7System> system = GetDX7System();
    std::vector<DX7Driver> drivers;
    if (system && system->CanCreateDrivers())
        drivers = system->EnumerateDrivers();

    DeviceList& list = SharedList();
    std::lock_guard hold(list.lock);
    list.filter = std::move(filter);
    for (const DX7Driver& driver : drivers)
        OnDisplayDriver(list, driver);
    // Takes everything accepted since the counts were last reset, so a second Enumerate adds to
    // the first one's records.
    m_Accepted.assign(list.records.begin(), list.records.begin() + list.accepted);
    if (!system || list.enumerated == 0 || list.accepted == 0)
        return kDX7Fail;
    return kDX7Ok;
}

// Among desktop-compatible records, the last of each kind is remembered. Transform-and-lighting
// hardware is preferred, then other hardware, then software, then the reference device.
// kSoftwareOnly skips both hardware kinds; without it, software is still used when no hardware was
// found.
int32_t CDeviceEnumerator::SelectDevice(CDeviceRecord* chosen, uint32_t flags)
{
    if (!chosen)
        return kDX7InvalidArg;
    const CDeviceRecord* tnlHal = nullptr;
    const CDeviceRecord* otherHardware = nullptr;
    const CDeviceRecord* reference = nullptr;
    const CDeviceRecord* otherSoftware = nullptr;
    for (const CDeviceRecord& record : m_Accepted) {
        if (!record.desktopCompatible)
            continue;
        if (record.hardware)
            (record.deviceGUID == kTnLHalDeviceGuid ? tnlHal : otherHardware) = &record;
        else
            (record.deviceGUID == kRefDeviceGuid ? reference : otherSoftware) = &record;
    }
    const CDeviceRecord* pick = nullptr;
    if (!(flags & kSoftwareOnly))
        pick = tnlHal ? tnlHal : otherHardware;
    if (!pick)
        pick = otherSoftware ? otherSoftware : reference;
    if (!pick)
        return kDX7Fail;
    *chosen = *pick;
    // Set in the caller's copy only; the record in m_Accepted keeps its own value.
    chosen->windowed = 1;
    return kDX7Ok;
}

void CDeviceEnumerator::FreeModeLists()
{
    DeviceList& list = SharedList();
    std::lock_guard hold(list.lock);
    // Only the shared records lose their modes; the copies in m_Accepted keep theirs.
    for (int32_t index = 0; index < list.accepted; ++index)
        list.records[static_cast<size_t>(index)].modes = {};
}

int32_t CDeviceEnumerator::GetAcceptedCount()
{
    DeviceList& list = SharedList();
    std::lock_guard hold(list.lock);
    return list.accepted;
}

// Can exceed the accepted count, as OnDevice also counts the devices it refuses.
int32_t CDeviceEnumerator::GetEnumeratedCount()
{
    DeviceList& list = SharedList();
    std::lock_guard hold(list.lock);
    return list.enumerated;
}
