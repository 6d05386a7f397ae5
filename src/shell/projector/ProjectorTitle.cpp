#include "shell/projector/ProjectorTitle.h"

#include "shell/projector/ElfSection.h"

namespace {

// The slot itself. It is read back from the file, never from memory, so that
// the compiler cannot answer with the initial text; "used" and "retain" keep
// it through the compiler and the linker.
[[gnu::used, gnu::retain, gnu::section(".zmtitle")]] const char16_t kTitleSlot[kTitleSlotLength + 1] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

std::u16string MakeTitleMarker()
{
    std::u16string marker;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        marker.push_back(c);
    for (char16_t c = u'a'; c <= u'z'; ++c)
        marker.push_back(c);
    return marker;
}

std::u16string MakeTitleSlot(const CString& title)
{
    std::u16string slot = title.ToU16String().substr(0, kTitleSlotLength);
    slot.resize(kTitleSlotLength, u'\0');
    return slot;
}

std::string TitleSlotBytes(const std::u16string& slot)
{
    std::string bytes;
    for (char16_t c : slot) {
        bytes.push_back(static_cast<char>(c & 0xff));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

CString ReadTitleSlot(const std::string& executablePath)
{
    (void)kTitleSlot;
    const auto section = ReadElfSectionFromFile(executablePath, kTitleSectionName);
    if (!section || section->size() < static_cast<size_t>(kTitleSlotBytes))
        return CString();
    std::u16string text;
    for (int32_t i = 0; i < kTitleSlotLength; ++i) {
        const auto c = static_cast<char16_t>((*section)[2 * i] | ((*section)[2 * i + 1] << 8));
        if (c == u'\0')
            break;
        text.push_back(c);
    }
    return CString(text);
}

bool IsProjectorExecutable(const std::string& executablePath)
{
    return ReadTitleSlot(executablePath).EqualsWide(kProjectorTitle);
}
