// What a presentation may reach on the user's machine, decided by where it
// came from. Every loader of outside resources (XML documents and posts,
// images, sounds, music, video, loads into assets, programs started by
// scripts, capture devices) asks the policy of its presentation and opens
// only what the policy hands back; none keeps a rule of its own.
//
//   the program's own (projector, built-in): anything, without asking;
//   a local file:  documents only from its own folder (opened in the folder
//                  itself, never through a link leading out), web
//                  addresses, media from anywhere; programs and the capture
//                  device only after the user said yes;
//   an address on the network: documents and posts only to its own origin
//                  (scheme, host and port, redirects included), media only
//                  from the web, never local files; programs and the
//                  capture device only after the user said yes.
//
// A policy is made once per opened presentation and shared by everything
// that loads for it; any thread may ask it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/errors/ZVException.h"
#include "foundation/files/FileDescriptor.h"
#include "foundation/net/SourceName.h"
#include "foundation/net/URL.h"
#include "foundation/net/WebOrigin.h"
#include "foundation/text/CString.h"

// A loader refused the address: the presentation may not reach it.
constexpr uint32_t kErrorOutsideOrigin = ModuleErrorCode(21620);

enum class EContentOrigin : int32_t {
    kProgram = 0,    // the projector's appended presentation, the built-in one
    kLocalFile = 1,  // a file on this machine
    kNetwork = 2,    // an http(s) address, or any source that is no local file
};

enum class EPermission : int32_t {
    kStartProgram = 0,      // detail: the command line
    kUseCaptureDevice = 1,  // detail: the device's name
};

struct CPermissionRequest {
    EPermission what = EPermission::kStartProgram;
    CString source;  // the presentation's address or path
    CString detail;
};

// The program's own confirmation box, which a presentation cannot imitate.
class IPermissionAsker {
public:
    virtual ~IPermissionAsker() = default;
    // True only when the user agreed.
    virtual bool AskPermission(const CPermissionRequest& request) = 0;
};

// An address a loader may open, as the policy hands it back.
struct CAllowedAddress {
    CString url;
    // Redirects must stay at the origin of the address (web only).
    bool keepWithinOrigin = false;
    // A local document is opened where it is checked: the reader reads this
    // and never opens the path again. Not open when nothing could be opened
    // there, so that the read fails as a missing file's does.
    CFileDescriptor file;
    // Why file is not open (static text); null when it is.
    const char* why = nullptr;
};

class COriginPolicy {
public:
    // A presentation opened from the name (as CanonicalSourceName gives it,
    // or the URL SourceNameURL makes of it): a local file for a path, a
    // "file" URL or an empty name (only the program itself opens unnamed
    // streams); the network for any other address. Questions go to the
    // asker, which outlives every presentation of the policy; without one
    // every question is answered no.
    static std::shared_ptr<COriginPolicy> ForSource(const CString& source, IPermissionAsker* asker = nullptr);
    // The program's own presentation (projector, built-in).
    static std::shared_ptr<COriginPolicy> ForProgram(const CString& source = CString());

    COriginPolicy(EContentOrigin origin, const CString& source, IPermissionAsker* asker);
    COriginPolicy(const COriginPolicy&) = delete;
    COriginPolicy& operator=(const COriginPolicy&) = delete;

    EContentOrigin GetOrigin() const { return m_Origin; }
    // The name the presentation came from: what the user chose, or where
    // the redirects of its load ended.
    CString GetSource() const;
    // The presentation's own load was redirected and its bytes came from
    // the final address: a presentation from the network takes that
    // address's origin, and its name shows in the questions asked. Told by
    // the opening, before the presentation runs; other origins keep theirs.
    void FollowRedirect(const CString& finalAddress);

    // An XML document at the resolved address (already unescaped once, as
    // CombineURL leaves it). A local one is named in the presentation's own
    // folder (the folder part may be any way in to it) and is opened at once,
    // relative to the folder's descriptor and without following a link, then
    // checked: a regular file, an entry of that folder. A link whose text is
    // the plain name of another entry is read as that entry, opened the same
    // way. What comes back holds the open file and its path as a "file" URL.
    // Nothing when refused, and why in refusal (static text) when given.
    std::optional<CAllowedAddress> AllowDocumentRead(const CURL& resolved, const char** refusal = nullptr) const;
    // An XML post: web addresses only, the presentation's own origin for a
    // presentation from the network. Nothing when refused.
    std::optional<CAllowedAddress> AllowPost(const CURL& address) const;
    // Images, sounds, music, video and loads into assets: a presentation
    // from the network reaches only web addresses.
    bool AllowsMediaRead(const CURL& resolved) const;

    // Asks each time, except for the program's own presentation.
    bool AllowStartProgram(const CString& commandLine);
    // Asks once per presentation; the answer holds for its later uses.
    bool AllowCaptureDevice(const CString& device);

private:
    // A web address: any for the program's own and local presentations,
    // the same origin for one from the network.
    std::optional<CAllowedAddress> AllowWebAddress(const CURL& address) const;
    bool Ask(EPermission what, const CString& detail);
    // The presentation's real folder, "" when it has none.
    const std::string& OwnFolder() const;
    // Opens the entry of the own folder for reading as a document; not open
    // when nothing is there or it cannot be read, nothing when it is no
    // regular file (or a link to one beside it).
    std::optional<CFileDescriptor> OpenOwnEntry(const std::string& name, std::string& opened, const char*& why) const;

    const EContentOrigin m_Origin;
    mutable std::mutex m_SourceLock;  // a redirect against the questions of other threads
    CString m_Source;
    IPermissionAsker* const m_Asker;
    mutable std::once_flag m_FolderOnce;
    mutable std::string m_Folder;
    // The folder itself, held from the first look: what a document is read
    // from, whatever its path comes to name later.
    mutable CFileDescriptor m_FolderFile;
    std::mutex m_CaptureLock;  // held while the capture question is open
    std::optional<bool> m_CaptureAnswer;
};

// Whether the address is an http(s) one, its scheme written in any case.
bool IsWebURL(const CURL& url);
