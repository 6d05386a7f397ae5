#include "platform/FileLogComponent.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "foundation/text/TextConvert.h"

namespace {

class CFileLogComponent : public ILogComponent {
public:
    explicit CFileLogComponent(std::FILE* file) : m_File(file) {}
    ~CFileLogComponent() override { Close(); }

    int32_t Log(const CLogRecord& record) override
    {
        // One line per entry: "category file(line): text". The text keeps its
        // own prefix ("PLAYER: ...").
        std::string line;
        char head[64];
        std::snprintf(head, sizeof head, "[%04X] ", record.category);
        line += head;
        if (record.file[0]) {
            line += Utf16ToUtf8(record.file, WideTextLength(record.file));
            line += "(" + std::to_string(record.line) + "): ";
        }
        line += Utf16ToUtf8(record.FormatText());
        if (line.empty() || line.back() != '\n')
            line += '\n';
        Write(line);
        return 0;
    }

    void WriteText(int32_t, const char16_t* text) override
    {
        if (text)
            Write(Utf16ToUtf8(text, WideTextLength(text)));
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
    void Write(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_Lock);  // threads log at once
        if (!m_File)
            return;
        std::fwrite(text.data(), 1, text.size(), m_File);
        std::fflush(m_File);
    }

    std::mutex m_Lock;
    std::FILE* m_File;
};

}  // namespace

std::unique_ptr<ILogComponent> CreateFileLogComponent()
{
    const char* path = std::getenv("ZM_LOG");
    if (!path || !*path)
        return nullptr;
    std::FILE* file = std::fopen(path, "a");
    if (!file) {
        std::fputs("FAILED to create ZVLog2 interface.\n", stderr);
        return nullptr;
    }
    return std::make_unique<CFileLogComponent>(file);
}
