/*
 * Keeps registry settings in two hive files, one for the current user and one for the local
 * machine, in a single directory. Reads go through CHiveFile::Query, which parses the file again
 * only when its identity has changed. Changes go through CHiveFile::Modify, which holds a lock
 * file while it refreshes, edits a copy and renames a new file over the old one, so several
 * processes can share the settings. The functions at the end choose the directory.
 */
#include "platform/FileRegistryStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "foundation/files/DescriptorWrite.h"
#include "foundation/files/FileDescriptor.h"
#include "foundation/settings/RegistryHive.h"
#include "platform/RegistryHiveFile.h"

namespace {

// A hive file beyond this is not read (nor overwritten): settings are small.
constexpr off_t kMaxHiveBytes = off_t(64) << 20;

// An unset variable and an empty one both give "".
std::string EnvironmentText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Makes the directory and its missing parents, each new one with mode 0700.
bool EnsureDirectory(const std::string& directory)
{
    if (directory.empty())
        return false;
    // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b" once no further slash
    // is found.
    for (size_t end = directory.find('/', 1);; end = directory.find('/', end + 1)) {
        std::string part = directory.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos)
            break;
    }
    // EEXIST is also reported for a plain file of that name, so the last part is checked to be a
    // directory.
    struct stat info {};
    return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What tells one version of a hive file from another: each write makes a new
// file, so its inode changes along with its times.
struct CFileIdentity {
    // A missing file keeps these defaults, so two looks at a missing file compare equal.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;

    static CFileIdentity Of(const struct stat& info)
    {
        return {true,
                info.st_dev,
                info.st_ino,
                info.st_size,
                int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
    }
    bool operator==(const CFileIdentity&) const = default;
};

// Reads at most the size seen by fstat. If the file ends earlier, bytes is cut to what was read,
// and that still counts as success.
bool ReadAll(int fd, off_t size, std::string& bytes)
{
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return true;
}

// One hive file with the last version read from it.
class CHiveFile {
public:
    // Dropping the five characters of ".hive" turns "/x/current-user.hive" into
    // "/x/current-user.lock". An empty directory leaves all three paths empty: reads then see an
    // empty hive and changes are refused.
    CHiveFile(std::string directory, ERegistryHive hive)
        : m_Directory(std::move(directory)),
          m_Path(m_Directory.empty() ? std::string() : HiveFilePath(m_Directory, hive)),
          m_LockPath(m_Path.empty() ? std::string() : m_Path.substr(0, m_Path.size() - 5) + ".lock")
    {
    }

    // Runs read on the current version: a hive that cannot be read is empty.
    template <class Read>
    int32_t Query(Read read)
    {
        // No lock file is needed here, because a rename swaps the whole file and a reader opens
        // either the old or the new one. The mutex is held while read runs, so read must not call
        // back into this object.
        std::lock_guard<std::mutex> lock(m_Lock);
        Refresh();
        return read(static_cast<const CRegistryHive&>(m_Hive));
    }

    // Runs change on a copy of the current version, taken under the lock file,
    // and writes the copy when change succeeds and reports a change.
    template <class Change>
    int32_t Modify(Change change)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!EnsureDirectory(m_Directory))
            return kRegAccessDenied;
        // A file of its own, because each write replaces the hive's inode and a lock on the hive
        // would stay with the old one. Refresh comes after the lock, so that the copy includes
        // what another process wrote last.
        CFileDescriptor lockFile(::open(m_LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (lockFile.Get() < 0 || !LockExclusive(lockFile.Get()) || !Refresh())
            return kRegAccessDenied;
        // Working on a copy keeps m_Hive in step with the file when change or the write fails.
        CRegistryHive updated = m_Hive;
        bool changed = false;
        int32_t result = change(updated, changed);
        if (result != kRegSuccess || !changed)
            return result;
        return Replace(std::move(updated));
    }

    // Tells whether Modify could get as far as its lock, without waiting for it. The directory and
    // the lock file are created on the way if missing.
    bool IsWritable()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!Refresh() || !EnsureDirectory(m_Directory))
            return false;
        CFileDescriptor lockFile(::open(m_LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        return lockFile.Get() >= 0;
    }

private:
    static bool LockExclusive(int fd)
    {
        while (::flock(fd, LOCK_EX) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }

    // Brings m_Hive up to date with the file. False when the file exists but
    // cannot be read as a hive: it then reads as empty and is never replaced.
    bool Refresh()
    {
        if (m_Path.empty())
            return false;
        CFileDescriptor file(::open(m_Path.c_str(), O_RDONLY | O_CLOEXEC));
        // Stays at "does not exist" when open fails with ENOENT; any other failure leaves the
        // state unknown and ends in Forget.
        CFileIdentity identity;
        struct stat info {};
        if (file.Get() >= 0 && ::fstat(file.Get(), &info) == 0)
            identity = CFileIdentity::Of(info);
        else if (errno != ENOENT)
            return Forget();
        // An unreadable version is remembered too, so it is not parsed again until the file
        // changes.
        if (m_Loaded && identity == m_Identity)
            return m_Readable;
        m_Identity = identity;
        m_Loaded = true;
        m_Readable = true;
        m_Hive = CRegistryHive();
        // A missing file is a valid empty hive, which lets the first Modify create it.
        if (!identity.exists)
            return true;
        std::string text;
        // The order matters: size and type are checked before ReadAll allocates a buffer of that
        // size.
        m_Readable = identity.size <= kMaxHiveBytes && S_ISREG(info.st_mode) &&
                     ReadAll(file.Get(), identity.size, text) && ParseRegistryHive(text, m_Hive);
        if (!m_Readable)
            m_Hive = CRegistryHive();
        return m_Readable;
    }

    // Clearing m_Loaded makes the next Refresh read the file whatever its identity.
    bool Forget()
    {
        m_Loaded = false;
        m_Hive = CRegistryHive();
        return false;
    }

    // Writes a new file beside the hive and renames it over the hive.
    int32_t Replace(CRegistryHive updated)
    {
        // Called by Modify with both the mutex and the lock file held.
        std::string text = SerializeRegistryHive(updated);
        // The same bound as in Refresh, so that no file is written that could not be read back.
        if (static_cast<off_t>(text.size()) > kMaxHiveBytes)
            return kRegWriteFault;
        // In the same directory, since rename cannot cross file systems.
        std::string temporary = m_Path + ".XXXXXX";
        CFileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
        if (file.Get() < 0)
            return kRegAccessDenied;
        // The data is flushed before the rename; otherwise a crash could leave the hive's name on
        // a file whose contents never reached the disk.
        bool written = WriteWholeBuffer(file.Get(), text) && ::fdatasync(file.Get()) == 0;
        if (!file.Close() || !written || ::rename(temporary.c_str(), m_Path.c_str()) != 0) {
            ::unlink(temporary.c_str());
            return kRegWriteFault;
        }
        // Under the lock file nobody else replaces it before this look.
        struct stat info {};
        // Taking the new identity spares the next Refresh from parsing what was just written. The
        // look follows the rename because a rename can change the file's ctime.
        if (::stat(m_Path.c_str(), &info) == 0) {
            m_Hive = std::move(updated);
            m_Identity = CFileIdentity::Of(info);
            m_Loaded = true;
            m_Readable = true;
        } else {
            // The write itself succeeded, so only the cached copy is dropped.
            Forget();
        }
        return kRegSuccess;
    }

    // The constructor builds each path from the one before, so these three must stay in this
    // order.
    const std::string m_Directory;
    const std::string m_Path;
    const std::string m_LockPath;
    std::mutex m_Lock;
    CRegistryHive m_Hive;
    CFileIdentity m_Identity;
    bool m_Loaded = false;
    // Means something only while m_Loaded is true.
    bool m_Readable = false;
};

// Each hive has its own mutex and lock file, so a change to one does not wait for the other.
class CFileRegistryStore : public IRegistryStore {
public:
    explicit CFileRegistryStore(const std::string& directory)
        : m_CurrentUser(directory, ERegistryHive::CurrentUser), m_LocalMachine(directory, ERegistryHive::LocalMachine)
    {
    }

    int32_t CreateKey(ERegistryHive hive, const std::string& path) override
    {
        return FileOf(hive).Modify([&](CRegistryHive& h, bool& changed) {
            // Asked before the key is created; afterwards the answer would always be that it
            // exists, and nothing would be written.
            changed = !h.HasKey(path);
            return h.CreateKey(path);
        });
    }

    int32_t OpenKey(ERegistryHive hive, const std::string& path, bool forWriting) override
    {
        // Query and IsWritable each take the mutex, so they run one after the other, never nested.
        // A missing key is reported as not found even when writing was asked for.
        CHiveFile& file = FileOf(hive);
        if (file.Query([&](const CRegistryHive& h) { return h.HasKey(path) ? kRegSuccess : kRegFileNotFound; }) !=
            kRegSuccess)
            return kRegFileNotFound;
        return !forWriting || file.IsWritable() ? kRegSuccess : kRegAccessDenied;
    }

    int32_t QueryValue(ERegistryHive hive, const std::string& path, const std::string& name,
                       CRegistryValue& value) override
    {
        return FileOf(hive).Query([&](const CRegistryHive& h) { return h.QueryValue(path, name, value); });
    }

    int32_t SetValue(ERegistryHive hive, const std::string& path, const std::string& name,
                     const CRegistryValue& value) override
    {
        return FileOf(hive).Modify([&](CRegistryHive& h, bool& changed) {
            CRegistryValue old;
            // Setting an equal value again leaves the file untouched.
            changed = h.QueryValue(path, name, old) != kRegSuccess || !(old == value);
            return h.SetValue(path, name, value);
        });
    }

    int32_t DeleteValue(ERegistryHive hive, const std::string& path, const std::string& name) override
    {
        return FileOf(hive).Modify([&](CRegistryHive& h, bool& changed) {
            int32_t result = h.DeleteValue(path, name);
            changed = result == kRegSuccess;
            return result;
        });
    }

    int32_t DeleteKeyTree(ERegistryHive hive, const std::string& path) override
    {
        return FileOf(hive).Modify([&](CRegistryHive& h, bool& changed) {
            int32_t result = h.DeleteKeyTree(path);
            changed = result == kRegSuccess;
            return result;
        });
    }

    int32_t EnumerateKey(ERegistryHive hive, const std::string& path, std::vector<std::string>& subKeys,
                         std::vector<std::string>& valueNames) override
    {
        return FileOf(hive).Query([&](const CRegistryHive& h) { return h.EnumerateKey(path, subKeys, valueNames); });
    }

private:
    CHiveFile& FileOf(ERegistryHive hive)
    {
        // Any hive other than LocalMachine goes to the current user's file, as in HiveFilePath.
        return hive == ERegistryHive::LocalMachine ? m_LocalMachine : m_CurrentUser;
    }

    CHiveFile m_CurrentUser;
    CHiveFile m_LocalMachine;
};

std::string HomeDirectory()
{
    std::string home = EnvironmentText("HOME");
    if (!home.empty())
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // The call can return 0 with found null when the user has no entry. pw_dir points into buffer,
    // so it is copied into the returned string.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

}  // namespace

// ZM_CONFIG_HOME is used as it stands, while a relative XDG_CONFIG_HOME is ignored. With only
// HOME=/home/u set, the result is "/home/u/.config/zmplayer".
std::string GetSettingsDirectory()
{
    std::string overridden = EnvironmentText("ZM_CONFIG_HOME");
    if (!overridden.empty())
        return overridden;
    std::string config = EnvironmentText("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/')
        return config + "/zmplayer";
    std::string home = HomeDirectory();
    return home.empty() ? std::string() : home + "/.config/zmplayer";
}

// Both names must end in ".hive": the CHiveFile constructor cuts five characters to form the
// lock's name.
std::string HiveFilePath(const std::string& directory, ERegistryHive hive)
{
    return directory + (hive == ERegistryHive::LocalMachine ? "/local-machine.hive" : "/current-user.hive");
}

std::shared_ptr<IRegistryStore> CreateFileRegistryStore(const std::string& directory)
{
    return std::make_shared<CFileRegistryStore>(directory.empty() ? GetSettingsDirectory() : directory);
}
