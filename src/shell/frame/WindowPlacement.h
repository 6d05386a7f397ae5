// A frame window's placement as the settings store keeps it: the 44-byte
// record (length, flags, show command, minimised and maximised positions,
// normal rectangle), stored byte for byte, little-endian, as a binary value
// named by a prefix and "WindowPlacement".
#pragma once

#include <array>
#include <cstdint>

#include "foundation/text/CString.h"
#include "shell/app/WindowBackend.h"

class CWindowPlacement {
public:
    static constexpr uint32_t kRecordBytes = 44;

    // The default: shown normally over the work area less 100 pixels on every side.
    explicit CWindowPlacement(const CWindowRect& workArea);

    // Reads the value below the current user's key; true when read. A value
    // longer than the record is refused; a shorter one overwrites only the
    // leading fields. A rectangle of no width or height is refused too.
    bool Load(const CString& key, const CString& prefix);
    // Writes the whole record; true on success.
    bool Save(const CString& key, const CString& prefix) const;

    // Takes the window's placement as the desktop last reported it; false
    // (unchanged) for an unknown window.
    bool Get(IWindowBackend& backend, FrameWindowId window);
    // Places the window at the normal rectangle and shows it: with show
    // command 1 a record saved minimised comes back normal and one saved
    // maximised comes back maximised; any other command is used as given.
    void Apply(IWindowBackend& backend, FrameWindowId window, int32_t showCommand) const;

    std::array<uint8_t, kRecordBytes> ToBytes() const;
    void FromBytes(const std::array<uint8_t, kRecordBytes>& bytes);

    uint32_t length = kRecordBytes;
    uint32_t flags = 0;
    int32_t showCommand = SW_SHOWNORMAL;
    int32_t minX = 0, minY = 0;
    int32_t maxX = 0, maxY = 0;
    CWindowRect normal;
};
