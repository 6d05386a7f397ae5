#include "platform/FileLogComponent.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/files/UserStateFolder.h"
#include "foundation/text/TextConvert.h"
#include "foundation/text/VisibleText.h"

namespace {

// An entry longer than this is cut: one entry quoting a presentation's text
// (an address, a script's output) cannot fill the file by itself.
constexpr size_t kEntryChars = 8192;

std::u16string CutEntry(std::u16string text)
{
    if (text.size() <= kEntryChars)
        return text;
    size_t keep = kEntryChars;
    if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
        --keep;  // never half a pair
    const size_t rest = text.size() - keep;
    text.resize(keep);
    text += u" [" + Utf8ToUtf16(std::to_string(rest)) + u" more characters not logged]";
    return text;
}

// An entry as the lines of the file. A line break is "\n" or "\r\n"; one at
// the very end closes the entry. Whatever would break a line otherwise, hide
// text or move it (a lone "\r", escapes, separators, marks that turn text
// around) is written out as "⟨U+XXXX⟩", and so is a byte of a name that is
// not UTF-8 (U+DC80 to U+DCFF), so that the file stays UTF-8.
std::vector<std::string> EntryLines(std::u16string text)
{
    if (text.ends_with(u'\n')) {
        text.pop_back();
        if (text.ends_with(u'\r'))
            text.pop_back();
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(u'\n', at);
        if (end == std::u16string::npos)
            end = text.size();
        const size_t next = end + 1;
        if (end > at && end < text.size() && text[end - 1] == u'\r')
            --end;
        lines.push_back(Utf16ToUtf8(MakeHiddenCharactersVisible(std::u16string_view(text).substr(at, end - at))));
        at = next;
    }
    return lines;
}

// Every line begins with the stamp: the first with a blank, every further
// one with "| ", so that nothing inside an entry (a script's text, an
// address) can begin what reads as an entry of its own.
std::string StampLines(const std::vector<std::string>& lines, const std::string& stamp)
{
    std::string stamped;
    for (size_t i = 0; i < lines.size(); ++i) {
        stamped += stamp;
        stamped += i == 0 ? " " : " | ";
        stamped += lines[i];
        stamped += '\n';
    }
    return stamped;
}

class CFileLogComponent : public ILogComponent {
public:
    CFileLogComponent(std::string path, int64_t limit, std::FILE* file, int64_t size)
        : m_Path(std::move(path)), m_Limit(limit), m_File(file), m_Size(size)
    {
    }
    ~CFileLogComponent() override { Close(); }

    int32_t Log(const CLogRecord& record) override
    {
        // "time [category] file(line): text". The text keeps its own prefix
        // ("PLAYER: ...").
        char head[64];
        std::snprintf(head, sizeof head, "[%04X] ", record.category);
        std::u16string entry = Utf8ToUtf16(head);
        if (record.file[0]) {
            entry.append(record.file, WideTextLength(record.file));
            entry += Utf8ToUtf16("(" + std::to_string(record.line) + "): ");
        }
        entry += record.FormatText();
        Write(CutEntry(std::move(entry)));
        return 0;
    }

    void WriteText(int32_t, const char16_t* text) override
    {
        if (text && text[0])
            Write(CutEntry(std::u16string(text, WideTextLength(text))));
    }

    void Close() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_File) {
            std::fclose(m_File);
            m_File = nullptr;
        }
    }

private:
    void Write(std::u16string entry)
    {
        const std::vector<std::string> lines = EntryLines(std::move(entry));
        std::lock_guard<std::mutex> lock(m_Lock);  // threads log at once
        if (!m_File)
            return;
        // Stamped under the lock, so that the times go up line by line.
        const std::string text = StampLines(lines, LogTimeStamp());
        if (m_Size > 0 && m_Size + static_cast<int64_t>(text.size()) > m_Limit)
            BeginNewFile();
        if (!m_File)
            return;
        // A single entry longer than the limit is cut to it.
        const size_t length = std::min<size_t>(text.size(), static_cast<size_t>(m_Limit));
        std::fwrite(text.data(), 1, length, m_File);
        std::fflush(m_File);
        m_Size += static_cast<int64_t>(length);
    }

    // The full file becomes the older one; writing goes on in a new file.
    void BeginNewFile()
    {
        std::fclose(m_File);
        std::rename(m_Path.c_str(), (m_Path + ".1").c_str());
        m_File = std::fopen(m_Path.c_str(), "we");
        m_Size = 0;
    }

    std::mutex m_Lock;
    const std::string m_Path;
    const int64_t m_Limit;
    std::FILE* m_File;
    int64_t m_Size;
};

}  // namespace

std::string LogTimeStamp()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03ld", now.tv_nsec / 1000000);
    return text;
}

std::string GetLogFilePath()
{
    if (const char* path = std::getenv("ZM_LOG"))
        return path;
    const std::string folder = GetUserStateFolder();
    return folder.empty() ? std::string() : folder + "/zmplayer.log";
}

std::unique_ptr<ILogComponent> CreateFileLogComponentAt(const std::string& path, int64_t limit)
{
    if (path.empty() || limit <= 0)
        return nullptr;
    // The state folder is the user's own.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!folder.empty() && !std::filesystem::exists(folder, ignored)) {
        std::filesystem::create_directories(folder, ignored);
        ::chmod(folder.c_str(), 0700);
    }
    // Close-on-exec ("e"): a program the player starts never inherits the log.
    std::FILE* file = std::fopen(path.c_str(), "ae");
    if (!file) {
        std::fputs("FAILED to create ZVLog2 interface.\n", stderr);
        return nullptr;
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    return std::make_unique<CFileLogComponent>(path, limit, file, size > 0 ? size : 0);
}

std::unique_ptr<ILogComponent> CreateFileLogComponent()
{
    return CreateFileLogComponentAt(GetLogFilePath(), kLogFileLimit);
}
