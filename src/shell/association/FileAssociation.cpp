/*
 * Makes the player the current user's default program for .zm files by writing a MIME package, two
 * icons, a desktop entry and the user's mimeapps.list. OfferFileAssociation does nothing until the
 * offer is enabled; it then resolves the executable's real path and, if nothing speaks against
 * registering it, hands over to Check. Check asks first when another program holds the default,
 * then registers through Write. Failures travel back as text, and an empty text means there is
 * nothing to report.
 */
#include "shell/association/FileAssociation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "foundation/errors/Log.h"
#include "foundation/files/ProcessLauncher.h"
#include "shell/app/WindowBackend.h"
#include "shell/association/PlayerIcon.h"
#include "shell/association/ProgramLocation.h"
#include "shell/association/UserFile.h"

extern char** environ;

namespace {

std::atomic<bool> g_OfferEnabled{false};

constexpr const char* kDefaultsSection = "[Default Applications]";

// A relative value in the variable counts as unset. With HOME=/home/user and XDG_DATA_HOME=share
// the data folder is /home/user/.local/share; without an absolute HOME either the result is empty.
std::string AbsoluteFolder(const char* variable, const char* home, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    if (home && home[0] == '/')
        return std::string(home) + fallback;
    return std::string();
}

std::string MimePackage()
{
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"") +
           kMediaFileMimeType +
           "\">\n"
           "    <comment>Zevro Media File</comment>\n"
           "    <icon name=\"" +
           kMediaFileIconName +
           "\"/>\n"
           "    <glob pattern=\"*.zm\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

// The exec text goes in as it is, so it must come from MakeExecLine, which has done the quoting
// and refused line breaks.
std::string DesktopFile(const std::string& exec)
{
    return std::string(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Zevro Media Player\n"
               "Exec=") +
           exec + "\nIcon=" + kPlayerIconName + "\nMimeType=" + kMediaFileMimeType +
           ";\nNoDisplay=true\nTerminal=false\n";
}

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b". WithOurDefault can
// therefore end every line with a newline without the list growing at each rewrite.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The default named for the type in the list's defaults section; empty when none.
std::string DefaultFor(const std::string& list)
{
    bool inDefaults = false;
    const std::string key = std::string(kMediaFileMimeType) + "=";
    for (const std::string& line : Lines(list)) {
        // Any other section header ends the defaults, so the same key under another section is not
        // taken for the default.
        if (!line.empty() && line[0] == '[')
            inDefaults = line == kDefaultsSection;
        else if (inDefaults && line.rfind(key, 0) == 0)
            return line.substr(key.size());
    }
    return std::string();
}

// The list with the type's default set to ours; every other line is kept.
std::string WithOurDefault(const std::string& list)
{
    const std::string key = std::string(kMediaFileMimeType) + "=";
    const std::string entry = key + kPlayerDesktopFile + ";";
    std::vector<std::string> lines = Lines(list);
    bool inDefaults = false;
    bool placed = false;
    // One past the last non-empty line of the defaults section, or npos while no such section was
    // seen. For the header, "a=b", an empty line and another section it ends as 2, so a new entry
    // lands above the empty line.
    size_t defaultsEnd = std::string::npos;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty() && lines[i][0] == '[') {
            inDefaults = lines[i] == kDefaultsSection;
            if (inDefaults)
                defaultsEnd = i + 1;
            continue;
        }
        if (!inDefaults)
            continue;
        if (!lines[i].empty())
            defaultsEnd = i + 1;
        if (lines[i].rfind(key, 0) == 0) {
            // The whole value is replaced, and a repeated key is replaced at each place, so
            // DefaultFor finds our entry whichever comes first.
            lines[i] = entry;
            placed = true;
        }
    }
    if (!placed) {
        if (defaultsEnd == std::string::npos) {
            if (!lines.empty() && !lines.back().empty())
                lines.emplace_back();
            lines.emplace_back(kDefaultsSection);
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(defaultsEnd), entry);
        }
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The casts matter: tolower is undefined for a negative char, which a byte above 0x7f may be.
bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Lets the desktop's type database learn the package; without the tool the
// package still takes effect at the database's next update.
void UpdateMimeDatabase(const std::string& mimeFolder)
{
    pid_t child = 0;
    std::string tool = "update-mime-database";
    std::string folder = mimeFolder;
    char* argv[] = {tool.data(), folder.data(), nullptr};
    // Its advice on search paths is for people at a terminal.
    CChildSpawnFileActions actions;
    actions.Discard(1);
    actions.Discard(2);
    const CChildSpawnAttributes attributes;
    // A tool that cannot be started is no failure of the registration, so nothing is reported.
    const int spawned = posix_spawnp(&child, tool.c_str(), actions.Get(), attributes.Get(), argv, environ);
    if (spawned != 0)
        return;
    int status = 0;
    // Waiting reaps the child, and a signal that interrupts the wait only restarts it. The tool's
    // exit status is not looked at.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

CAssociationPaths CAssociationPaths::ForCurrentUser()
{
    const char* home = std::getenv("HOME");
    const std::string data = AbsoluteFolder("XDG_DATA_HOME", home, "/.local/share");
    const std::string config = AbsoluteFolder("XDG_CONFIG_HOME", home, "/.config");
    // Both folders are needed, so one unknown folder means no paths at all rather than half a
    // registration.
    if (data.empty() || config.empty())
        return {};
    const std::string icons = data + "/icons/hicolor/scalable/";
    return {data + "/mime/packages/zevro-zmplayer.xml", data + "/applications/" + kPlayerDesktopFile,
            config + "/mimeapps.list", icons + "apps/" + kPlayerIconName + ".svg",
            icons + "mimetypes/" + kMediaFileIconName + ".svg"};
}

// Builds the quoted command for the desktop entry, or an empty string when the path holds a
// control character. The path /opt/a$b becomes "/opt/a\\$b" %f, and 100% becomes 100%%.
std::string MakeExecLine(const std::string& executablePath)
{
    std::string quoted = "\"";
    for (char c : executablePath) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::string();
        // Inside quotes these four take a backslash; the file's own escape
        // rule then doubles every backslash; a percent sign is doubled for
        // the field codes.
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        // Three here and the character itself below make four: the quoting turns one backslash
        // into two, and the file's escape rule doubles both.
        if (c == '\\')
            quoted += "\\\\\\";
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return quoted + "\" %f";
}

// An unreadable list also answers false. Check then asks nothing and goes on to Write, which meets
// the same list and reports the reason.
bool CFileAssociation::IsForeign() const
{
    std::string list;
    std::string problem;
    if (!m_Paths.IsKnown() || !ReadUserFile(m_Paths.mimeApps, list, problem))
        return false;
    std::string current = DefaultFor(list);
    // The list names desktop files separated by semicolons; the first counts.
    current = current.substr(0, current.find(';'));
    return !current.empty() && !SameNameIgnoringCase(current, kPlayerDesktopFile);
}

bool CFileAssociation::Register(const std::string& executablePath, std::string* problem) const
{
    std::string reason;
    const bool registered = Write(executablePath, reason);
    if (problem)
        *problem = reason;
    return registered;
}

// The order matters: the user's list is written last, so it names our desktop file only once that
// file is in place. Each failure stops the rest but leaves the files already written.
bool CFileAssociation::Write(const std::string& executablePath, std::string& problem) const
{
    const std::string exec = MakeExecLine(executablePath);
    if (!m_Paths.IsKnown()) {
        problem = "no home folder is known";
        return false;
    }
    if (exec.empty()) {
        problem = "no command line can name " + executablePath;
        return false;
    }
    // The user's list is read first: one that cannot be read stops
    // everything before anything is written.
    std::string list;
    if (!ReadUserFile(m_Paths.mimeApps, list, problem))
        return false;
    std::string package;
    // The old package is read before it is overwritten, so that the database tool runs only when
    // the content changed.
    if (!ReadUserFile(m_Paths.mimePackage, package, problem))
        return false;
    if (!WriteUserFile(m_Paths.mimePackage, MimePackage(), problem))
        return false;
    // Two steps up from mime/packages/zevro-zmplayer.xml is the mime folder, which the tool
    // expects.
    if (package != MimePackage())
        UpdateMimeDatabase(std::filesystem::path(m_Paths.mimePackage).parent_path().parent_path().string());
    for (const std::string& icon : {m_Paths.programIcon, m_Paths.typeIcon})
        if (!icon.empty() && !WriteUserFile(icon, std::string(GetPlayerIconSvg()), problem))
            return false;
    if (!WriteUserFile(m_Paths.desktopFile, DesktopFile(exec), problem))
        return false;
    return WriteUserFile(m_Paths.mimeApps, WithOurDefault(list), problem);
}

std::string CFileAssociation::Check(IWindowBackend& backend, const std::string& executablePath) const
{
    // Any answer but yes counts as declined, including the cancel a box returns at shutdown. The
    // empty result then looks the same as success to the caller.
    if (IsForeign() && backend.MessageBox(kNoWindow, CString(kAssociateQuestion), CString(kAssociateCaption),
                                          MB_YESNO | MB_ICONQUESTION) != kIdYes)
        return std::string();
    std::string problem;
    Register(executablePath, &problem);
    return problem;
}

void EnableFileAssociationOffer(bool enable)
{
    g_OfferEnabled = enable;
}

void OfferFileAssociation(IWindowBackend& backend, const std::string& runningExecutable)
{
    if (!g_OfferEnabled)
        return;
    // The Exec line names the file itself, never /proc/self/exe.
    std::error_code error;
    // Resolves symbolic links, and the error code keeps a path that cannot be resolved from
    // throwing; the offer is then dropped silently.
    const std::filesystem::path real = std::filesystem::canonical(runningExecutable, error);
    if (error)
        return;
    // A reason found here skips Check, so the user is not asked about a program that would not be
    // registered.
    std::string problem = WhyNotRegisterProgram(real.string(), GetTemporaryFolders());
    if (problem.empty())
        problem = CFileAssociation(CAssociationPaths::ForCurrentUser()).Check(backend, real.string());
    if (problem.empty())
        return;
    const std::string text = "\".zm\" files are not associated with " + real.string() + ": " + problem;
    std::fprintf(stderr, "zmplayer: %s\n", text.c_str());
    ZV_LOG(LOG_ALWAYS, u"%S", text.c_str());
}
