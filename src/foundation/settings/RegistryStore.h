// What the settings code needs from a registry: hives of keys named by
// backslash-separated paths, each key holding typed values (a type number and
// raw bytes, as the registry keeps them). The platform layer installs the
// real store at start-up; until one is installed every key fails to open, so
// settings read as their defaults and writes go nowhere.
//
// Paths and value names are 8-bit (UTF-8) texts compared without regard to the
// case of A to Z; a key keeps the case it was created with. Empty components
// of a path are ignored ("A\\B\" is "A\B"); the empty path is the hive's root.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class ERegistryHive : int32_t { CurrentUser = 0, LocalMachine = 1 };

// Value types, numbered as the registry numbers them.
enum ERegistryType : uint32_t {
    kRegNone = 0,
    kRegSz = 1,        // 8-bit text with its terminating zero
    kRegExpandSz = 2,  // the same, holding environment references
    kRegBinary = 3,
    kRegDword = 4,  // 4 bytes, little-endian
    kRegMultiSz = 7,
    kRegQword = 11,
};

// Results, numbered as the registry's; 0 is success.
enum ERegistryResult : int32_t {
    kRegSuccess = 0,
    kRegFileNotFound = 2,   // no such key or value
    kRegAccessDenied = 5,   // the hive cannot be written
    kRegInvalidHandle = 6,  // the key is not open
    kRegWriteFault = 29,    // the hive file could not be replaced
    kRegInvalidParameter = 87,
    kRegBadKey = 1010,  // a name the store cannot hold
};

struct CRegistryValue {
    uint32_t type = kRegNone;
    std::vector<uint8_t> data;

    bool operator==(const CRegistryValue&) const = default;
};

// Limits of names, as the registry has them.
constexpr size_t kRegistryMaxKeyNameBytes = 255;  // one path component
constexpr size_t kRegistryMaxKeyDepth = 512;      // components of a path
constexpr size_t kRegistryMaxValueNameBytes = 16383;

// A store of hives; every operation is safe from any thread at once.
class IRegistryStore {
public:
    virtual ~IRegistryStore() = default;
    // Creates the key and its missing parents; success when it exists after.
    virtual int32_t CreateKey(ERegistryHive hive, const std::string& path) = 0;
    // Success when the key exists and, when asked for writing, the hive can be
    // written.
    virtual int32_t OpenKey(ERegistryHive hive, const std::string& path, bool forWriting) = 0;
    virtual int32_t QueryValue(ERegistryHive hive, const std::string& path, const std::string& name,
                               CRegistryValue& value) = 0;
    // The key must exist.
    virtual int32_t SetValue(ERegistryHive hive, const std::string& path, const std::string& name,
                             const CRegistryValue& value) = 0;
    virtual int32_t DeleteValue(ERegistryHive hive, const std::string& path, const std::string& name) = 0;
    // Deletes the key with everything below it. The hive's root is refused
    // (kRegInvalidParameter): no path deletes a whole hive.
    virtual int32_t DeleteKeyTree(ERegistryHive hive, const std::string& path) = 0;
    // The names of the key's direct sub-keys and of its values, in the order
    // of their case-folded names.
    virtual int32_t EnumerateKey(ERegistryHive hive, const std::string& path, std::vector<std::string>& subKeys,
                                 std::vector<std::string>& valueNames) = 0;
};

// Installs the store (null removes it); callable from any thread.
void SetRegistryStore(std::shared_ptr<IRegistryStore> store);
std::shared_ptr<IRegistryStore> GetRegistryStore();
