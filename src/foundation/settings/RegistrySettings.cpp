/*
 * Turns typed settings into raw registry values and back. A CRegistrySettings opens its key on
 * construction and keeps a shared pointer to the store installed at that time; its typed getters
 * and setters then go through Query and Write, which build the full path on each call. The free
 * functions fetch the installed store anew for each value. Typed getters check type and size
 * before decoding, and a mismatch gives the default or false. The base path is shared by the whole
 * process under its own lock.
 */
#include "foundation/settings/RegistrySettings.h"

#include <cstring>
#include <mutex>

#include "foundation/settings/RegistryHive.h"

namespace {

// Counts the terminating zero, so the longest text GetString returns comes from 511 bytes; the
// limit below leaves 259 for RegistryReadString.
constexpr size_t kSettingsStringBytes = 512;
constexpr size_t kReadStringBytes = 260;

std::mutex g_RootPathLock;
CString g_RootPath;

std::string Ansi(const CString& text)
{
    return text.GetAnsiText();
}

std::string PathOf(const CRegistryKey& key)
{
    return Ansi(key.path);
}

CRegistryValue DwordValue(uint32_t value)
{
    CRegistryValue result;
    result.type = kRegDword;
    // Lowest byte first, whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        result.data.push_back(static_cast<uint8_t>(value >> shift));
    return result;
}

// Up to 4 bytes, little-endian, into a number.
uint32_t NumberOf(const std::vector<uint8_t>& data)
{
    // Missing high bytes count as zero: the two bytes 04 03 give 0x0304, and empty data gives 0.
    uint32_t value = 0;
    for (size_t i = 0; i < data.size() && i < 4; ++i)
        value |= static_cast<uint32_t>(data[i]) << (8 * i);
    return value;
}

CRegistryValue StringValue(const CString& text)
{
    const char* ansi = text.GetAnsiText();
    CRegistryValue result;
    result.type = kRegSz;
    // The + 1 stores the terminating zero, which IsReadableString demands on the way back; an
    // empty text is therefore one byte, not none.
    result.data.assign(ansi, ansi + std::strlen(ansi) + 1);
    return result;
}

bool IsDword(const CRegistryValue& value)
{
    return value.type == kRegDword && value.data.size() == 4;
}

// A string value that fits in limit bytes and ends with its zero.
bool IsReadableString(const CRegistryValue& value, size_t limit)
{
    return (value.type == kRegSz || value.type == kRegExpandSz) && !value.data.empty() && value.data.size() <= limit &&
           value.data.back() == 0;
}

// Call it after IsReadableString has accepted the value, since the text is read up to its zero.
// The pointer borrows the value's bytes and is valid while they stay unchanged.
const char* TextOf(const CRegistryValue& value)
{
    return reinterpret_cast<const char*>(value.data.data());
}

// Reads one value of root + subKey, opened for reading.
bool ReadValue(const CString& subKey, const CString& name, const CRegistryKey& root, CRegistryValue& value)
{
    // The local shared pointer keeps the store alive through both calls, even if another thread
    // installs a different one meanwhile.
    std::shared_ptr<IRegistryStore> store = GetRegistryStore();
    if (!store)
        return false;
    std::string path = PathOf(root.Child(subKey));
    return store->OpenKey(root.hive, path, false) == kRegSuccess &&
           store->QueryValue(root.hive, path, Ansi(name), value) == kRegSuccess;
}

bool WriteValue(const CString& subKey, const CString& name, const CRegistryKey& root, const CRegistryValue& value)
{
    std::shared_ptr<IRegistryStore> store = GetRegistryStore();
    if (!store)
        return false;
    std::string path = PathOf(root.Child(subKey));
    // The key is created first because SetValue needs an existing one.
    return store->CreateKey(root.hive, path) == kRegSuccess &&
           store->SetValue(root.hive, path, Ansi(name), value) == kRegSuccess;
}

}  // namespace

CRegistryKey CRegistryKey::Child(const CString& subPath) const
{
    if (path.IsEmpty())
        return {hive, subPath};
    if (subPath.IsEmpty())
        return *this;
    return {hive, path + CString(u"\\") + subPath};
}

void CRegistrySettings::SetRootPath(const CString& path)
{
    std::lock_guard<std::mutex> lock(g_RootPathLock);
    g_RootPath = path;
}

CString CRegistrySettings::GetRootPath()
{
    std::lock_guard<std::mutex> lock(g_RootPathLock);
    return g_RootPath;
}

CRegistrySettings::CRegistrySettings(const CRegistryKey& root, const CString& path) : m_Root(root), m_Path(path)
{
    // GetKey reads m_Root and m_Path, so both must be set before this call, which also fills
    // m_Writable.
    m_Store = OpenStore(GetKey(), false, m_Writable);
}

CRegistrySettings::CRegistrySettings(const CRegistrySettings& other) : m_Root(other.m_Root), m_Path(other.m_Path)
{
    // The copy opens the store installed now, which may differ from the one other holds, so its
    // open and writable states can differ too.
    m_Store = OpenStore(GetKey(), false, m_Writable);
}

CRegistrySettings& CRegistrySettings::operator=(const CRegistrySettings& other)
{
    if (this == &other)
        return *this;
    // A local flag, because OpenStore resets it at once; passing m_Writable would change this
    // object even when the open fails.
    bool writable = false;
    if (std::shared_ptr<IRegistryStore> store = OpenStore(other.GetKey(), true, writable)) {
        m_Root = other.m_Root;
        m_Path = other.m_Path;
        m_Store = std::move(store);
        m_Writable = writable;
    }
    return *this;
}

std::shared_ptr<IRegistryStore> CRegistrySettings::OpenStore(const CRegistryKey& key, bool writableOnly, bool& writable)
{
    writable = false;
    std::shared_ptr<IRegistryStore> store = GetRegistryStore();
    if (!store)
        return nullptr;
    std::string path = PathOf(key);
    // Creating the key doubles as the test for write access: a read-only store refuses it even for
    // an existing key, and the read-only open below then decides. A side effect is that
    // constructing a settings object creates its key wherever it can.
    writable = store->CreateKey(key.hive, path) == kRegSuccess;
    if (!writable && (writableOnly || store->OpenKey(key.hive, path, false) != kRegSuccess))
        return nullptr;
    return store;
}

CRegistrySettings CRegistrySettings::ForCurrentUser()
{
    return CRegistrySettings(CRegistryKey::CurrentUser(), GetRootPath());
}

CRegistrySettings CRegistrySettings::ForLocalMachine()
{
    return CRegistrySettings(CRegistryKey::LocalMachine(), GetRootPath());
}

CRegistrySettings CRegistrySettings::ForCurrentUserSubKey(const CString& subKey)
{
    // With no base path set this begins with a backslash, which the store ignores as an empty
    // component.
    return CRegistrySettings(CRegistryKey::CurrentUser(), GetRootPath() + CString(u"\\") + subKey);
}

std::string CRegistrySettings::StorePath() const
{
    return PathOf(GetKey());
}

int32_t CRegistrySettings::Write(const CString& name, const CRegistryValue& value)
{
    // m_Writable is not consulted here: on a key opened for reading only, the store itself refuses
    // and its result is returned.
    if (!m_Store)
        return kRegInvalidHandle;
    return m_Store->SetValue(m_Root.hive, StorePath(), Ansi(name), value);
}

bool CRegistrySettings::Query(const CString& name, CRegistryValue& value) const
{
    return m_Store && m_Store->QueryValue(m_Root.hive, StorePath(), Ansi(name), value) == kRegSuccess;
}

void CRegistrySettings::SetString(const CString& name, const CString& value)
{
    // The store's result is dropped, so a caller who must know whether a write succeeded cannot
    // learn it here.
    Write(name, StringValue(value));
}

CString CRegistrySettings::GetString(const CString& name, const CString& defaultValue) const
{
    CRegistryValue value;
    if (!Query(name, value) || !IsReadableString(value, kSettingsStringBytes))
        return defaultValue;
    return CString::FromAnsi(TextOf(value));
}

void CRegistrySettings::SetDWORD(const CString& name, uint32_t value)
{
    Write(name, DwordValue(value));
}

uint32_t CRegistrySettings::GetDWORD(const CString& name, uint32_t defaultValue) const
{
    CRegistryValue value;
    return Query(name, value) && IsDword(value) ? NumberOf(value.data) : defaultValue;
}

int32_t CRegistrySettings::SetBool(const CString& name, bool value)
{
    return Write(name, DwordValue(value ? 0xFFFFFFFFu : 0u));
}

bool CRegistrySettings::GetBool(const CString& name, bool defaultValue) const
{
    CRegistryValue value;
    return Query(name, value) && IsDword(value) ? NumberOf(value.data) != 0 : defaultValue;
}

int32_t CRegistrySettings::SetBinary(const CString& name, const void* bytes, uint32_t count)
{
    if (!bytes && count > 0)
        return kRegInvalidParameter;
    CRegistryValue value;
    value.type = kRegBinary;
    if (count > 0) {
        const auto* begin = static_cast<const uint8_t*>(bytes);
        value.data.assign(begin, begin + count);
    }
    return Write(name, value);
}

bool CRegistrySettings::GetBinary(const CString& name, void* buffer, uint32_t& count) const
{
    CRegistryValue value;
    if (!Query(name, value) || value.type != kRegBinary)
        return false;
    // Lets a caller ask for the size first: a null buffer with count 0 on a 10-byte value returns
    // false and sets count to 10. An empty value needs no buffer and succeeds with count 0. When
    // the value is missing or not BINARY, count keeps what the caller passed.
    if (value.data.size() > count || (!buffer && !value.data.empty())) {
        count = static_cast<uint32_t>(value.data.size());
        return false;
    }
    if (!value.data.empty())
        std::memcpy(buffer, value.data.data(), value.data.size());
    count = static_cast<uint32_t>(value.data.size());
    return true;
}

void CRegistrySettings::SetDouble(const CString& name, double value)
{
    // Two decimals are kept, so 3.14159 is stored as 16 spaces and "3.14" and reads back as 3.14.
    SetString(name, CString::Formatted(u"%20.2f", value));
}

double CRegistrySettings::GetDouble(const CString& name, double defaultValue) const
{
    CString text = GetString(name, CString());
    double value = 0.0;
    if (text.IsEmpty() || ScanWide(text.GetText(), u"%lf", &value) != 1)
        return defaultValue;
    return value;
}

CHLSColor CRegistrySettings::GetColor(const CString& name, const CHLSColor& defaultValue) const
{
    CString text = GetString(name, CString());
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    if (text.IsEmpty() || ScanWide(text.GetText(), u"%d %d %d", &red, &green, &blue) != 3)
        return defaultValue;
    // The casts keep the low 8 bits instead of clamping: 300 becomes 44 and -1 becomes 255.
    return CHLSColor(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
}

int32_t CRegistrySettings::DeleteValue(const CString& name)
{
    if (!m_Store)
        return kRegInvalidHandle;
    return m_Store->DeleteValue(m_Root.hive, StorePath(), Ansi(name));
}

bool CRegistrySettings::HasSubKey(const CString& name) const
{
    // Opened for writing, so on a read-only store the answer is false even when the sub-key
    // exists.
    return m_Store && m_Store->OpenKey(m_Root.hive, PathOf(GetKey().Child(name)), true) == kRegSuccess;
}

int32_t CRegistrySettings::DeleteKey()
{
    std::string own;
    // Checks the object's own path, not the joined one: when m_Root has a path and m_Path is
    // empty, StorePath would name m_Root's key and delete it. Normalizing also catches a path made
    // of backslashes alone.
    if (!CRegistryHive::NormalizePath(Ansi(m_Path), own) || own.empty())
        return kRegInvalidParameter;
    // A closed object can still delete its key through the store installed now. Afterwards m_Store
    // stays set, but writes fail with kRegFileNotFound until the key is created again.
    std::shared_ptr<IRegistryStore> store = m_Store ? m_Store : GetRegistryStore();
    if (!store)
        return kRegInvalidHandle;
    return store->DeleteKeyTree(m_Root.hive, StorePath());
}

uint32_t CRegistrySettings::ReadPathDWORD() const
{
    CRegistryValue value;
    // Here m_Path serves as a value name and the key is m_Root alone, unlike in the other readers,
    // which take m_Path as part of the key.
    if (!m_Store || m_Store->QueryValue(m_Root.hive, PathOf(m_Root), Ansi(m_Path), value) != kRegSuccess ||
        value.data.size() > 4)
        return 0;
    return NumberOf(value.data);
}

bool RegistryReadDWORD(const CString& subKey, const CString& name, uint32_t& value, const CRegistryKey& root)
{
    value = 0;
    CRegistryValue stored;
    // Looser than GetDWORD, which wants exactly 4 bytes: a shorter DWORD is accepted and its
    // missing high bytes read as zero.
    if (!ReadValue(subKey, name, root, stored) || stored.type != kRegDword || stored.data.size() > 4)
        return false;
    value = NumberOf(stored.data);
    return true;
}

bool RegistryReadString(const CString& subKey, const CString& name, CString& value, const CRegistryKey& root)
{
    value = CString();
    CRegistryValue stored;
    if (!ReadValue(subKey, name, root, stored) || !IsReadableString(stored, kReadStringBytes))
        return false;
    // Built directly from the bytes, not through FromAnsi as in GetString, so the two can differ
    // for text beyond ASCII.
    value = CString(TextOf(stored));
    return true;
}

bool RegistryWriteString(const CString& subKey, const CString& name, const CString& value, const CRegistryKey& root)
{
    return WriteValue(subKey, name, root, StringValue(value));
}

bool RegistryWriteDWORD(const CString& subKey, const CString& name, uint32_t value, const CRegistryKey& root)
{
    return WriteValue(subKey, name, root, DwordValue(value));
}
