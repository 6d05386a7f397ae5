/*
 * Decides which addresses, files, programs and devices a presentation may use, from the origin
 * fixed when its policy is made. Web addresses are compared with the current source, which a
 * redirect may replace; local documents are opened inside a folder descriptor taken once in the
 * constructor, and the open file goes back with the permission. Programs and the capture device go
 * through Ask unless the origin is the program's own. Separate locks guard the source and the
 * capture answer, and the folder is settled by a once flag.
 */
#include "foundation/net/OriginPolicy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "foundation/errors/Log.h"
#include "foundation/files/RegularFile.h"
#include "foundation/net/URLText.h"
#include "foundation/text/TextConvert.h"

namespace {

// Why a document is refused.
constexpr const char* kOutsideFolder = "not a file in the presentation's own folder";
constexpr const char* kLeadsOut = "a link that leads out of the presentation's folder";
constexpr const char* kOtherOrigin = "an address outside the presentation's origin";

std::string SchemeOf(const CURL& url)
{
    // Lower case lets the callers compare with plain literals, so "FILE" counts as "file".
    return LowerAscii(url.GetScheme().ToUtf8());
}

// The path of what the descriptor holds open; "" when there is none.
std::string PathOfDescriptor(int fd)
{
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
    // readlink adds no terminator and cuts silently, so a result that fills the buffer counts as
    // cut and is dropped. Something without a path, such as a pipe, does not start with a slash.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path || path[0] != '/')
        return std::string();
    return std::string(path, static_cast<size_t>(length));
}

// Whether the path (links followed) names the file the descriptor holds.
bool IsSameFile(const std::string& path, int fd)
{
    struct stat named {};
    struct stat held {};
    // Device and inode together identify a file, so two spellings of a path, or a path through a
    // link, still match.
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

// One entry of a folder: no slash, and neither the folder nor its parent.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // The root already ends in a slash: "/" and "a.xml" give "/a.xml", not "//a.xml".
    return folder == "/" ? folder + name : folder + "/" + name;
}

std::string ParentOf(const std::string& path)
{
    // "/d/a.xml" gives "/d", "/a.xml" gives "/", and a bare "a.xml" gives ".", the current folder.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    // A path ending in a slash gives an empty name, which IsPlainName turns down.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsWebURL(const CURL& url)
{
    return IsWebScheme(SchemeOf(url));
}

std::shared_ptr<COriginPolicy> COriginPolicy::ForSource(const CString& source, IPermissionAsker* asker)
{
    // Whatever is not recognised as local becomes network, the origin with the narrowest reach.
    // The order matters: the scheme is only looked at once the text is known to be written as an
    // address.
    const bool local =
        source.IsEmpty() || !IsWrittenAsAddress(source.ToU16String()) || SchemeOf(CURL(source)) == "file";
    return std::make_shared<COriginPolicy>(local ? EContentOrigin::kLocalFile : EContentOrigin::kNetwork, source,
                                           asker);
}

std::shared_ptr<COriginPolicy> COriginPolicy::ForProgram(const CString& source)
{
    // No asker is needed, since this origin is answered before Ask is reached.
    return std::make_shared<COriginPolicy>(EContentOrigin::kProgram, source, nullptr);
}

COriginPolicy::COriginPolicy(EContentOrigin origin, const CString& source, IPermissionAsker* asker)
    : m_Origin(origin), m_Source(source), m_Asker(asker)
{
    // The folder as it is when the presentation opens, not when it first loads.
    OwnFolder();
}

CString COriginPolicy::GetSource() const
{
    // The copy is made under the lock, so a redirect cannot change the text while it is being
    // read.
    std::lock_guard<std::mutex> lock(m_SourceLock);
    return m_Source;
}

void COriginPolicy::FollowRedirect(const CString& finalAddress)
{
    if (m_Origin != EContentOrigin::kNetwork)
        return;
    std::lock_guard<std::mutex> lock(m_SourceLock);
    m_Source = finalAddress;
}

const std::string& COriginPolicy::OwnFolder() const
{
    // After this call the folder members are not written again, which is why a reference can be
    // returned and the descriptor used without a lock. Callers go through here before touching
    // m_FolderFile.
    std::call_once(m_FolderOnce, [this] {
        if (m_Origin == EContentOrigin::kNetwork)
            return;
        // The file the presentation was opened from: the name as the user's
        // choice was decided, never decoded again.
        const std::string file = SourceLocalPath(GetSource());
        if (file.empty())
            return;
        // Held open from here on; its real path is that of what was opened.
        m_FolderFile = CFileDescriptor(::open(ParentOf(file).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (m_FolderFile.IsOpen())
            m_Folder = PathOfDescriptor(m_FolderFile.Get());
    });
    return m_Folder;
}

// There are three results: an open file; a closed descriptor, meaning the entry is permitted but
// could not be opened; and nothing, meaning refused. opened receives the name actually used, which
// differs from name after a link.
std::optional<CFileDescriptor> COriginPolicy::OpenOwnEntry(const std::string& name, std::string& opened,
                                                           const char*& why) const
{
    // Only regular files are kept; a link is not followed here.
    const int folder = m_FolderFile.Get();
    opened = name;
    CRegularFileOpen file = OpenRegularFile(name.c_str(), folder, O_NOFOLLOW);
    why = file.why;
    // With O_NOFOLLOW, ELOOP says that the entry itself is a link.
    if (file.error == ELOOP) {
        why = kLeadsOut;
        char text[NAME_MAX + 1];
        const ssize_t length = ::readlinkat(folder, name.c_str(), text, sizeof text);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof text)
            return std::nullopt;
        opened.assign(text, static_cast<size_t>(length));
        // A link "data.xml" to "v2.xml" goes on as "v2.xml"; one to "../v2.xml" or "/d/v2.xml" is
        // refused, even if it would end in this folder.
        if (!IsPlainName(opened))
            return std::nullopt;
        file = OpenRegularFile(opened.c_str(), folder, O_NOFOLLOW);
        why = file.error == ELOOP ? kLeadsOut : file.why;
        if (file.error == ELOOP)
            return std::nullopt;  // no second link
    }
    // An ordinary failure, such as a missing file, is no refusal: the caller gets a closed
    // descriptor and the reason.
    if (file.error != 0)
        return CFileDescriptor();
    if (!file.file.IsOpen())
        return std::nullopt;
    return std::move(file.file);
}

std::optional<CAllowedAddress> COriginPolicy::AllowDocumentRead(const CURL& resolved, const char** refusal) const
{
    const char* ignored = nullptr;
    // Bound to the caller's pointer or to a local one, so the code below can write the reason
    // without testing for null.
    const char*& why = refusal ? *refusal : ignored;
    why = kOutsideFolder;
    const std::string scheme = SchemeOf(resolved);
    if (IsWebScheme(scheme)) {
        // Set before the decision, so the reason has meaning only when nothing is returned.
        why = kOtherOrigin;
        return AllowWebAddress(resolved);
    }
    // Past this point the origin is local or the program's own, and both are held to their own
    // folder.
    if (scheme != "file" || m_Origin == EContentOrigin::kNetwork)
        return std::nullopt;
    const std::string& folder = OwnFolder();
    const CString text = resolved.GetURL();
    std::optional<std::u16string> path =
        FileURLToPath(std::u16string_view(text.GetText(), static_cast<size_t>(text.GetLength())));
    if (folder.empty() || !path)
        return std::nullopt;
    // The text was unescaped once already: it is the path as it stands.
    const std::string target = Utf16ToUtf8(*path);
    const std::string name = NameOf(target);
    // The folder named may be any way in to the presentation's own; the file
    // is then opened in the folder held, so a folder swapped meanwhile
    // changes nothing.
    if (!IsPlainName(name) || !IsSameFile(ParentOf(target), m_FolderFile.Get()))
        return std::nullopt;
    std::string opened;
    std::optional<CFileDescriptor> file = OpenOwnEntry(name, opened, why);
    if (!file)
        return std::nullopt;
    // Taken before why is cleared, because the reason still has to travel with an allowed but
    // unopened file.
    const char* unopened = file->IsOpen() ? nullptr : why;
    why = nullptr;
    // Built from the real folder and the name opened, so a document reached through a link carries
    // the address of its target.
    return CAllowedAddress{FileURLForPath(JoinPath(folder, opened)), false, std::move(*file), unopened};
}

std::optional<CAllowedAddress> COriginPolicy::AllowPost(const CURL& address) const
{
    if (!IsWebScheme(SchemeOf(address)))
        return std::nullopt;
    return AllowWebAddress(address);
}

std::optional<CAllowedAddress> COriginPolicy::AllowWebAddress(const CURL& address) const
{
    const CString text = address.GetURL();
    // Local and program presentations may reach any web address, and their redirects are left
    // free.
    if (m_Origin != EContentOrigin::kNetwork)
        return CAllowedAddress{text, false, {}};
    // Uses the source as it is now: after a redirect the final address sets the origin, and the
    // first one no longer counts.
    if (!IsSameWebOrigin(GetSource().ToUtf8(), text.ToUtf8()))
        return std::nullopt;
    return CAllowedAddress{text, true, {}};
}

bool COriginPolicy::AllowsMediaRead(const CURL& resolved) const
{
    return m_Origin != EContentOrigin::kNetwork || IsWebScheme(SchemeOf(resolved));
}

bool COriginPolicy::AllowStartProgram(const CString& commandLine)
{
    return m_Origin == EContentOrigin::kProgram || Ask(EPermission::kStartProgram, commandLine);
}

bool COriginPolicy::AllowCaptureDevice(const CString& device)
{
    if (m_Origin == EContentOrigin::kProgram)
        return true;
    // Held while the user decides, so a second thread waits for the same answer instead of raising
    // another question. A no is kept as well as a yes, whatever device a later call names.
    std::lock_guard<std::mutex> lock(m_CaptureLock);
    if (!m_CaptureAnswer)
        m_CaptureAnswer = Ask(EPermission::kUseCaptureDevice, device);
    return *m_CaptureAnswer;
}

bool COriginPolicy::Ask(EPermission what, const CString& detail)
{
    // A copy, so the source lock is not held while the question is open.
    const CString source = GetSource();
    const bool allowed = m_Asker && m_Asker->AskPermission(CPermissionRequest{what, source, detail});
    if (!allowed)
        ZV_LOG(LOG_ALWAYS, u"the presentation %s was not allowed to use \"%s\"", source.GetText(), detail.GetText());
    return allowed;
}
