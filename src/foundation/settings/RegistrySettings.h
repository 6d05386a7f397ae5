// Settings in the registry store: one open key with typed reads and writes,
// and free functions that read or write one value of any key.
//
// Nothing here raises or logs: a failure reads as the default, false, an
// empty text or no effect. Texts cross the store as their ANSI (UTF-8) form.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/math/HLSColor.h"
#include "foundation/settings/RegistryStore.h"
#include "foundation/text/CString.h"

// A key named by its hive and its path: what stands where the registry had a
// key handle. The predefined roots are the hives with the empty path.
struct CRegistryKey {
    ERegistryHive hive = ERegistryHive::CurrentUser;
    CString path;

    static CRegistryKey CurrentUser() { return {ERegistryHive::CurrentUser, CString()}; }
    static CRegistryKey LocalMachine() { return {ERegistryHive::LocalMachine, CString()}; }
    // This key's path and subPath joined by one backslash.
    CRegistryKey Child(const CString& subPath) const;
};

class CRegistrySettings {
public:
    // The process-wide base path below which ForCurrentUser and its kin open
    // their keys; empty until set.
    static void SetRootPath(const CString& path);
    static CString GetRootPath();

    // Opens (creating it when absent) the key path below root for reading and
    // writing; failing that, opens it for reading only; failing that too, the
    // key stays closed: every getter returns its default and every setter
    // does nothing.
    CRegistrySettings(const CRegistryKey& root, const CString& path);
    // The same root and path, opened again.
    CRegistrySettings(const CRegistrySettings& other);
    // Takes the other's root and path when their key opens for writing; when
    // it does not, this object stays as it was.
    CRegistrySettings& operator=(const CRegistrySettings& other);
    virtual ~CRegistrySettings() = default;

    static CRegistrySettings ForCurrentUser();
    static CRegistrySettings ForLocalMachine();
    // The base path and subKey joined by one backslash, for the current user.
    static CRegistrySettings ForCurrentUserSubKey(const CString& subKey);

    bool IsOpen() const { return m_Store != nullptr; }
    bool IsWritable() const { return m_Writable; }
    // This object's own key (root and path), usable as a root.
    CRegistryKey GetKey() const { return m_Root.Child(m_Path); }

    // A string value: the ANSI text and its terminating zero.
    void SetString(const CString& name, const CString& value);
    // A string (or expandable string) value of at most 512 bytes, its
    // terminating zero included; else the default.
    CString GetString(const CString& name, const CString& defaultValue) const;
    void SetDWORD(const CString& name, uint32_t value);
    // A 4-byte DWORD value; any other type, or none, gives the default.
    uint32_t GetDWORD(const CString& name, uint32_t defaultValue) const;
    // A DWORD: 0xFFFFFFFF for true, 0 for false. The store's result;
    // kRegInvalidHandle when the key is not open.
    int32_t SetBool(const CString& name, bool value);
    // A DWORD value other than 0 is true; any other type, or none, gives the
    // default.
    bool GetBool(const CString& name, bool defaultValue) const;
    int32_t SetBinary(const CString& name, const void* bytes, uint32_t count);
    // True when the value is BINARY and fits in count bytes: count becomes its
    // size. When it does not fit, false with count set to the size it needs.
    bool GetBinary(const CString& name, void* buffer, uint32_t& count) const;
    // A string value of "%20.2f" (right-aligned in 20 characters).
    void SetDouble(const CString& name, double value);
    // The string value as a decimal number; an empty, missing or non-numeric
    // value gives the default.
    double GetDouble(const CString& name, double defaultValue) const;
    // A string value of three whole numbers separated by spaces: red, green
    // and blue, each taken to its low 8 bits. An empty or missing value, or
    // one with fewer than three numbers, gives the default.
    CHLSColor GetColor(const CString& name, const CHLSColor& defaultValue) const;
    int32_t DeleteValue(const CString& name);
    // Whether the sub-key exists and opens for writing.
    bool HasSubKey(const CString& name) const;
    // Deletes this object's own key with everything below it. An empty path
    // would name the whole root: refused with kRegInvalidParameter.
    int32_t DeleteKey();
    // The value named like this object's path, in the root key itself, read
    // as a number of up to 4 bytes whatever its type; 0 on any failure.
    uint32_t ReadPathDWORD() const;

private:
    // The store with the key open (created when absent) for writing, else, unless
    // writableOnly, for reading; null when it opens neither way.
    static std::shared_ptr<IRegistryStore> OpenStore(const CRegistryKey& key, bool writableOnly, bool& writable);
    int32_t Write(const CString& name, const CRegistryValue& value);
    bool Query(const CString& name, CRegistryValue& value) const;
    std::string StorePath() const;

    CRegistryKey m_Root;
    CString m_Path;
    std::shared_ptr<IRegistryStore> m_Store;  // null while the key is closed
    bool m_Writable = false;
};

// Reads a DWORD value of root + subKey: true when it exists and is a DWORD of
// at most 4 bytes; value is 0 whenever the result is false.
bool RegistryReadDWORD(const CString& subKey, const CString& name, uint32_t& value,
                       const CRegistryKey& root = CRegistryKey::CurrentUser());
// Reads a string value of at most 260 bytes, its terminating zero included,
// widened byte by byte; value is empty whenever the result is false.
bool RegistryReadString(const CString& subKey, const CString& name, CString& value,
                        const CRegistryKey& root = CRegistryKey::CurrentUser());
// Create root + subKey when needed and write one value; true on success.
bool RegistryWriteString(const CString& subKey, const CString& name, const CString& value,
                         const CRegistryKey& root = CRegistryKey::CurrentUser());
bool RegistryWriteDWORD(const CString& subKey, const CString& name, uint32_t value,
                        const CRegistryKey& root = CRegistryKey::CurrentUser());
