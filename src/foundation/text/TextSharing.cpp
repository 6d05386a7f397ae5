/*
 * Hands out strings that share one block with an equal text made earlier. CUse installs a table in
 * a thread-local pointer and restores the previous one, so uses nest; Make goes through that table
 * when there is one.
 */
#include "foundation/text/TextSharing.h"

namespace {

thread_local CTextSharing* t_InUse = nullptr;

}  // namespace

void CTextSharing::Clear()
{
    // Swapped out, so that the buckets go too.
    std::unordered_map<std::u16string_view, CString>().swap(m_Texts);
}

CTextSharing::CUse::CUse(CTextSharing& table) : m_Previous(t_InUse)
{
    t_InUse = &table;
}

CTextSharing::CUse::~CUse()
{
    t_InUse = m_Previous;
}

CString CTextSharing::Make(const char16_t* text, int32_t length)
{
    if (!t_InUse || length <= 0 || length > kLongestShared)
        return CString(text, length);
    return t_InUse->Find(text, length);
}

CString CTextSharing::Find(const char16_t* text, int32_t length)
{
    const std::u16string_view key(text, static_cast<size_t>(length));
    if (const auto found = m_Texts.find(key); found != m_Texts.end())
        return found->second;
    const CString made(text, length);
    // The key views the block of made, not the caller's buffer, which may not outlive this call.
    m_Texts.emplace(std::u16string_view(made.GetText(), static_cast<size_t>(length)), made);
    return made;
}
