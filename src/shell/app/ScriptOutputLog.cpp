#include "shell/app/ScriptOutputLog.h"

#include <algorithm>

#include "foundation/errors/Log.h"
#include "foundation/text/TextConvert.h"
#include "foundation/text/VisibleText.h"

namespace {

// What the log adds to a text: on its first line the time, category, file,
// line and "SCRIPT: "; on every further one the time and the mark.
constexpr int64_t kHeadBytes = 80;
constexpr int64_t kLineBytes = 28;

}  // namespace

void CScriptOutputLog::Write(const CString& text)
{
    if (m_UsedUp.load())
        return;
    const std::u16string_view view(text.GetText(), static_cast<size_t>(text.GetLength()));
    const int64_t lines = 1 + std::count(view.begin(), view.end(), u'\n');
    // About what the log writes for it, its hidden characters written out;
    // a text of more characters than the share has bytes is past it at once.
    const int64_t bytes = static_cast<int64_t>(view.size()) > kShareBytes
                              ? kShareBytes + 1
                              : static_cast<int64_t>(Utf16ToUtf8(MakeHiddenCharactersVisible(view)).size()) +
                                    kHeadBytes + (lines - 1) * kLineBytes;
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_UsedUp.load())
        return;
    if (m_Bytes + bytes > kShareBytes || m_Lines + lines > kShareLines) {
        m_UsedUp = true;
        ZV_LOG(LOG_PLAYER,
               u"PLAYER: The presentation's further output is not logged: its share of the log is used up "
               u"(%ld lines, about %ld bytes).",
               static_cast<int32_t>(m_Lines), static_cast<int32_t>(m_Bytes));
        return;
    }
    m_Bytes += bytes;
    m_Lines += lines;
    ZV_LOG(LOG_ALWAYS, u"SCRIPT: %s", text.GetText());
}

void CScriptOutputLog::Restart()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Bytes = 0;
    m_Lines = 0;
    m_UsedUp = false;
}
