// Makes ".zm" files open with this executable, for the current user only:
// a shared-mime-info package naming the type, its glob and its icon, a
// .desktop file whose Exec line starts the executable and whose icon is the
// program's, the program's icon under the names of both, and the user's
// mimeapps list naming that .desktop file as the type's default. Nothing
// outside the user's own XDG folders is written; a file of the user's that
// cannot be read is left as it is, and links are written through.
#pragma once

#include <string>

#include "foundation/text/CString.h"

class IWindowBackend;

inline constexpr const char* kMediaFileMimeType = "application/x-zevro-media-file";
inline constexpr const char* kPlayerDesktopFile = "zevro-zmplayer.desktop";
// The icon theme's names of the program's icon and of the type's.
inline constexpr const char* kPlayerIconName = "zevro-zmplayer";
inline constexpr const char* kMediaFileIconName = "application-x-zevro-media-file";
inline constexpr const char16_t* kAssociateQuestion =
    u"Do you want to associate the file extension '.zm' with the Zevro Media Player?";
inline constexpr const char16_t* kAssociateCaption = u"Zevro Player 3";

// Where the three files go: under $XDG_DATA_HOME (else ~/.local/share) and
// $XDG_CONFIG_HOME (else ~/.config); a relative setting is ignored, as the
// XDG rules say. Empty paths when no home is known.
struct CAssociationPaths {
    std::string mimePackage;
    std::string desktopFile;
    std::string mimeApps;
    // The icon under the program's name and the type's (none written when empty).
    std::string programIcon;
    std::string typeIcon;

    static CAssociationPaths ForCurrentUser();
    bool IsKnown() const { return !mimePackage.empty(); }
};

// The Exec value: the path in double quotes with the quoting and escapes the
// desktop-entry rules ask for, then the file argument. Empty for a path that
// no Exec line can hold (a line break or a control character).
std::string MakeExecLine(const std::string& executablePath);

class CFileAssociation {
public:
    explicit CFileAssociation(CAssociationPaths paths) : m_Paths(std::move(paths)) {}

    // The user's default for the media type is another program's (false
    // when the list cannot be read: nothing is then asked or changed).
    bool IsForeign() const;
    // Writes the package, the icons, the .desktop file and the default; a
    // file whose content would not change is left alone. False at the first
    // that cannot be written, with the reason in problem when given.
    bool Register(const std::string& executablePath, std::string* problem = nullptr) const;
    // Asks first when the type belongs to another program (any answer but
    // Yes ends it), then registers. The reason registering failed, if it did.
    std::string Check(IWindowBackend& backend, const std::string& executablePath) const;

private:
    bool Write(const std::string& executablePath, std::string& problem) const;

    CAssociationPaths m_Paths;
};

// The desktop program turns the offer on; without it frames offer nothing
// (tests, and programs that are not the user's player).
void EnableFileAssociationOffer(bool enable);
// A frame's offer, when enabled: the check for the current user's folders
// with the running executable's real path, unless that path is no place to
// register (ProgramLocation.h). Why nothing was registered goes to the
// standard error and the log.
void OfferFileAssociation(IWindowBackend& backend, const std::string& runningExecutable);
