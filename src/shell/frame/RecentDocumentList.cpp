/*
 * Keeps the recent names in memory, newest first, and copies them to and from numbered values in
 * the settings store. Add and Remove change only the memory, so a change lasts only after Write,
 * and Read discards whatever was not written. The list never grows past m_Maximum.
 */
#include "shell/frame/RecentDocumentList.h"

#include <algorithm>

#include "foundation/settings/RegistrySettings.h"

namespace {

const CString kSubKey(u"MRU\\Recent Document List");

CString ValueName(int32_t number)
{
    return CString::Formatted(u"Document%d", number);
}

// A stored name: text of at most 260 bytes with its terminator, UTF-8 as written.
bool ReadName(const std::shared_ptr<IRegistryStore>& store, const std::string& key, int32_t number, CString& name)
{
    CRegistryValue value;
    if (store->QueryValue(ERegistryHive::CurrentUser, key, ValueName(number).ToUtf8(), value) != kRegSuccess)
        return false;
    // The last byte must be the terminator, since the conversion below reads up to one.
    if (value.type != kRegSz || value.data.empty() || value.data.size() > CRecentDocumentList::kNameBytes ||
        value.data.back() != 0)
        return false;
    name = CString::FromAnsi(reinterpret_cast<const char*>(value.data.data()));
    return !name.IsEmpty();
}

}  // namespace

CRecentDocumentList::CRecentDocumentList(const CString& key) : m_Key(key + kSubKey) {}

void CRecentDocumentList::SetMaximum(int32_t maximum)
{
    m_Maximum = std::clamp(maximum, kLeastMaximum, kMostMaximum);
    // The oldest entries stand at the end, so shrinking drops those.
    if (static_cast<int32_t>(m_Entries.size()) > m_Maximum)
        m_Entries.resize(static_cast<size_t>(m_Maximum));
}

void CRecentDocumentList::Read()
{
    m_Entries.clear();
    uint32_t count = 0;
    // Without a stored count the present maximum stays. The count is limited before the cast, or a
    // huge one would turn negative and clamp to 2 instead of 16; a stored 0 becomes 2.
    if (RegistryReadDWORD(m_Key, CString(u"DocumentCount"), count))
        SetMaximum(static_cast<int32_t>(std::min<uint32_t>(count, kMostMaximum)));
    const auto store = GetRegistryStore();
    if (!store)
        return;
    const std::string key = m_Key.ToUtf8();
    // The first missing or unusable value ends the list: with Document1, 2 and 4 stored, two
    // entries are read.
    for (int32_t number = 1; number <= m_Maximum; ++number) {
        CString name;
        if (!ReadName(store, key, number, name))
            break;
        m_Entries.push_back(name);
    }
}

bool CRecentDocumentList::Write() const
{
    CRegistrySettings settings(CRegistryKey::CurrentUser(), m_Key);
    if (!settings.IsWritable())
        return false;
    settings.SetDWORD(CString(u"DocumentCount"), static_cast<uint32_t>(m_Maximum));
    // Runs on through both loops: three entries write Document1 to 3 and delete 4 to 16.
    int32_t number = 1;
    for (const CString& entry : m_Entries)
        settings.SetString(ValueName(number++), entry);
    // Up to the largest maximum, so that no entry of a longer list read
    // earlier comes back when the list is read again.
    for (; number <= kMostMaximum; ++number)
        settings.DeleteValue(ValueName(number));
    return true;
}

void CRecentDocumentList::Add(const CString& name)
{
    // The terminator needs a byte, so 259 bytes fit and 260 do not.
    if (name.IsEmpty() || name.ToUtf8().size() >= kNameBytes)
        return;
    // Done before the size check, so that adding a listed name again to a full list pushes no
    // other entry out.
    Remove(name);
    if (static_cast<int32_t>(m_Entries.size()) >= m_Maximum)
        m_Entries.resize(static_cast<size_t>(m_Maximum - 1));
    m_Entries.insert(m_Entries.begin(), name);
}

bool CRecentDocumentList::Remove(const CString& name)
{
    const auto found = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const CString& entry) {
        return entry.EqualsText(name.GetText(), name.GetLength(), false);
    });
    if (found == m_Entries.end())
        return false;
    m_Entries.erase(found);
    return true;
}

CString CRecentDocumentList::MenuText(int32_t number, const CString& name, int32_t width)
{
    const CString prefix = CString::Formatted(u"&%d ", number);
    // For item 1 and width 48 the prefix takes 3 and leaves 45: a name of 60 characters shows as
    // "..." and its last 42. The least room, 4, still shows one character. Doubling the "&" comes
    // after the cut, so no pair is split.
    const int32_t room = std::max(4, width - prefix.GetLength());
    // The end of a path tells entries apart; its start goes.
    CString shown = name.GetLength() <= room ? name : CString(u"...") + name.Mid(name.GetLength() - (room - 3));
    // A "&" of the name shows as itself rather than marking the item's key.
    shown.Replace(CString(u"&"), CString(u"&&"));
    return prefix + shown;
}
