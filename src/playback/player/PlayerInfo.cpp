/*
 * Answers script queries about the player from one fixed table and one switch. A property's id is
 * its index in the table, so the table's order and the case numbers in GetProperty must change
 * together. Ids 0 to 2 come from the container, 3 to 5 are texts about the player and system, and
 * 6 to 10 are worked out from the frame record at the moment of the read. Missing sources leave
 * the sink uncalled, except that the container object itself is handed over even when null.
 */
#include "playback/player/PlayerInfo.h"

#include <algorithm>
#include <array>

#include "foundation/text/WideFormat.h"
#include "foundation/values/OSVersion.h"
#include "playback/controller/FrameRecord.h"
#include "playback/player/PlayerHost.h"

namespace {

struct PropertyRow {
    const char16_t* name;
    int32_t typeCode;
};

// The position of a row is the id that GetPropertyInfo gives out. The array is sized by
// kPropertyCount, so a new row needs that count raised and a case in GetProperty.
constexpr std::array<PropertyRow, CPlayerInfo::kPropertyCount> kProperties = {{
    {u"containerName", 4},
    {u"containerVersion", 4},
    {u"container", 5},
    {u"version", 4},
    {u"platform", 4},
    {u"platformVersion", 4},
    {u"frameRate", 2},
    {u"avgFrameRate", 3},
    {u"frameTime", 2},
    {u"avgFrameTime", 3},
    {u"totalFrames", 2},
}};

// Copies at most capacity - 1 UTF-16 units and terminates: with capacity 4, "player" becomes
// "pla". Capacity 1 gives an empty string; a null buffer or a capacity of 0 or less writes
// nothing, which also keeps capacity - 1 from going negative before the cast to size_t.
void CopyCut(const char16_t* text, int32_t capacity, char16_t* buffer)
{
    if (!buffer || capacity <= 0)
        return;
    const std::u16string_view view(text);
    const size_t length = std::min(view.size(), static_cast<size_t>(capacity - 1));
    std::copy_n(view.begin(), length, buffer);
    buffer[length] = 0;
}

}  // namespace

void CPlayerInfo::GetName(int32_t capacity, char16_t* buffer)
{
    CopyCut(u"player", capacity, buffer);
}

bool CPlayerInfo::GetPropertyInfo(int32_t index, int32_t capacity, char16_t* name, int32_t* typeCode, int32_t* flag,
                                  int32_t* id)
{
    if (index < 0 || index >= kPropertyCount)
        return false;
    const PropertyRow& row = kProperties[static_cast<size_t>(index)];
    CopyCut(row.name, capacity, name);
    if (typeCode)
        *typeCode = row.typeCode;
    if (flag)
        *flag = 1;
    if (id)
        *id = index;
    return true;
}

void CPlayerInfo::GetProperty(int32_t id, IScriptValueSink& sink)
{
    switch (id) {
        case 0:
            if (m_Container) {
                char16_t name[kContainerNameChars] = {};
                m_Container->GetName(kContainerNameChars, name);
                // Ends the text even if the container filled all 512 places without a terminator.
                name[kContainerNameChars - 1] = 0;
                sink.SetWideText(name);
            }
            return;
        case 1:
            if (m_Container)
                sink.SetText(CString(FormatWide(u"%.1f", m_Container->GetVersion())));
            return;
        case 2:
            sink.SetObject(m_Container);
            return;
        case 3:
            sink.SetText(CString(u"3.5"));
            return;
        case 4:
            sink.SetText(CString(u"Win32"));
            return;
        case 5:
            sink.SetText(GetOSVersionString());
            return;
        default:
            break;
    }
    // Ids 6 to 10 all need the record, so one test here covers them before anything is read.
    if (!m_FrameRecord || id < 6 || id > 10)
        return;
    // Rates and times in single precision, as the record keeps its constant;
    // a time of 0 gives an infinite rate.
    const float perSecond = m_FrameRecord->GetMicrosecondsPerSecond();
    const float last = static_cast<float>(m_FrameRecord->GetPreviousWord(CFrameRecord::kFrameTime));
    const float average = static_cast<float>(m_FrameRecord->GetFrameTimes().GetAverage());
    switch (id) {
        case 6:
            sink.SetFloat(perSecond / last);
            break;
        case 7:
            sink.SetFloat(perSecond / average);
            break;
        case 8:
            // Milliseconds by way of the rate: with 1000000 per second and a frame time of 20000,
            // the rate is 50 and this gives 20. A frame time of 0 gives an infinite rate and so 0
            // here.
            sink.SetFloat(1000.0f / (perSecond / last));
            break;
        case 9:
            sink.SetFloat(1000.0f / (perSecond / average));
            break;
        default:
            sink.SetInteger(m_FrameRecord->GetPreviousWord(CFrameRecord::kFrameNumber));
            break;
    }
}
