// The video-card capability report: a plain-text file that says what a
// Direct3D 7 device and its display driver can do, for support staff to read
// next to a user's problem report. Twelve tab-separated identity lines come
// first, then one value per line with no name, in a fixed order: a reader
// tells the capabilities apart only by their position, so the order and the
// line count never change.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/text/CString.h"
#include "render/dx7/DX7System.h"
#include "render/dx7/DeviceEnumerator.h"
#include "render/dx7/OSVersion.h"

inline constexpr int32_t kCapabilityIdentityLines = 12;
inline constexpr int32_t kDeviceDescLines = 323;
inline constexpr int32_t kDriverCapsLines = 582;
inline constexpr int32_t kCapabilityReportLines = kCapabilityIdentityLines + kDeviceDescLines + kDriverCapsLines;

// "YES" for a nonzero flag, "NO" otherwise.
const char* YesNo(uint32_t flag);

// The two blocks of capability lines, appended to text with CR LF ends.
void WriteDeviceDescLines(std::string& text, const DX7DeviceDesc& desc);
void WriteDriverCapsLines(std::string& text, const DX7DriverCaps& caps);

// The whole report: the identity of the driver, its file's version words and
// the operating system's version, then the record's device description and
// driver caps.
std::string FormatCapabilityReport(const DX7DeviceIdentifier& identifier, const uint16_t (&fileVersion)[4],
                                   const OSVersionInfo& os, const CDeviceRecord& record);

// Writes the report of the record to path. The identity comes from the
// record's driver as the layer lists it now (by driver GUID, the primary
// display driver without one); kDX7Fail, with nothing written, when there is
// no layer or the driver is gone or cannot be made. kDX7Fail too when the file
// cannot be written: it is written beside the path and put in its place only
// once complete, so a failure leaves no partial report and any older file
// untouched. kDX7Ok when the report is in place.
int32_t WriteCapabilityReport(IDX7System* system, const CDeviceRecord& record, const CString& path);
