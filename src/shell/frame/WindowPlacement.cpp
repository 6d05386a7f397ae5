/*
 * Turns a window's placement into a fixed record of eleven 32-bit words and back, and keeps it as
 * a binary value under the given key. Get followed by Save stores a window's state; Load followed
 * by Apply brings it back. Load changes the object only when the whole record proves usable, so
 * the default rectangle from the constructor survives a missing or bad one.
 */
#include "shell/frame/WindowPlacement.h"

#include "foundation/settings/RegistryStore.h"

namespace {

constexpr int32_t kWorkAreaMargin = 100;

std::string ValueName(const CString& prefix)
{
    return prefix.ToUtf8() + "WindowPlacement";
}

void PutWord(uint8_t* at, int32_t value)
{
    // Coordinates may be negative; as unsigned bits they shift predictably, -1 giving four bytes
    // of 255.
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t GetWord(const uint8_t* at)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

}  // namespace

// A work area from 0,0 to 1920,1080 gives a default window from 100,100 to 1820,980.
CWindowPlacement::CWindowPlacement(const CWindowRect& workArea)
    : normal{workArea.left + kWorkAreaMargin, workArea.top + kWorkAreaMargin, workArea.right - kWorkAreaMargin,
             workArea.bottom - kWorkAreaMargin}
{
}

std::array<uint8_t, CWindowPlacement::kRecordBytes> CWindowPlacement::ToBytes() const
{
    std::array<uint8_t, kRecordBytes> bytes{};
    // The order is the stored format and must match the table in FromBytes: normal.left is word 7,
    // at bytes 28 to 31.
    const int32_t words[] = {static_cast<int32_t>(length),
                             static_cast<int32_t>(flags),
                             showCommand,
                             minX,
                             minY,
                             maxX,
                             maxY,
                             normal.left,
                             normal.top,
                             normal.right,
                             normal.bottom};
    for (size_t i = 0; i < std::size(words); ++i)
        PutWord(&bytes[i * 4], words[i]);
    return bytes;
}

void CWindowPlacement::FromBytes(const std::array<uint8_t, kRecordBytes>& bytes)
{
    // The first two places are null because length and flags are unsigned and read on their own;
    // the loop must therefore start at 2.
    int32_t* const fields[] = {nullptr, nullptr,      &showCommand, &minX,         &minY,         &maxX,
                               &maxY,   &normal.left, &normal.top,  &normal.right, &normal.bottom};
    length = static_cast<uint32_t>(GetWord(&bytes[0]));
    flags = static_cast<uint32_t>(GetWord(&bytes[4]));
    for (size_t i = 2; i < std::size(fields); ++i)
        *fields[i] = GetWord(&bytes[i * 4]);
}

bool CWindowPlacement::Load(const CString& key, const CString& prefix)
{
    const auto store = GetRegistryStore();
    if (!store)
        return false;
    CRegistryValue value;
    if (store->QueryValue(ERegistryHive::CurrentUser, key.ToUtf8(), ValueName(prefix), value) != kRegSuccess)
        return false;
    // A longer value would overrun the array it is copied into below.
    if (value.type != kRegBinary || value.data.size() > kRecordBytes)
        return false;
    // Starting from the present values lets a shorter record replace only its own part: 28 bytes
    // set the first seven words and leave the rectangle as it was.
    std::array<uint8_t, kRecordBytes> bytes = ToBytes();
    std::copy(value.data.begin(), value.data.end(), bytes.begin());
    // Decoded into a copy, so that a rejected record leaves this object untouched.
    CWindowPlacement read(*this);
    read.FromBytes(bytes);
    // A window of no size could not be seen or grabbed again: keep the default.
    if (read.normal.Width() <= 0 || read.normal.Height() <= 0)
        return false;
    *this = read;
    return true;
}

bool CWindowPlacement::Save(const CString& key, const CString& prefix) const
{
    const auto store = GetRegistryStore();
    if (!store || store->CreateKey(ERegistryHive::CurrentUser, key.ToUtf8()) != kRegSuccess)
        return false;
    const auto bytes = ToBytes();
    CRegistryValue value{kRegBinary, std::vector<uint8_t>(bytes.begin(), bytes.end())};
    return store->SetValue(ERegistryHive::CurrentUser, key.ToUtf8(), ValueName(prefix), value) == kRegSuccess;
}

// Takes over only the show state and the normal rectangle; flags and the minimum and maximum
// positions keep their values. On failure nothing changes.
bool CWindowPlacement::Get(IWindowBackend& backend, FrameWindowId window)
{
    CWindowState state;
    if (!backend.GetWindowState(window, state))
        return false;
    length = kRecordBytes;
    showCommand = state.showCommand;
    normal = state.normal;
    return true;
}

void CWindowPlacement::Apply(IWindowBackend& backend, FrameWindowId window, int32_t show) const
{
    // The rectangle is set before the window is shown, so that it appears in its place.
    backend.SetWindowRect(window, normal, false);
    int32_t command = show;
    // Only a plain request to show gives way to the saved state: a window saved maximised comes
    // back maximised, while a caller asking for another command gets that command.
    if (show == SW_SHOWNORMAL) {
        // A window saved minimised does not come back minimised.
        const bool minimised = showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE;
        command = (!minimised && showCommand == SW_SHOWMAXIMIZED) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    }
    backend.ShowWindow(window, command);
}
