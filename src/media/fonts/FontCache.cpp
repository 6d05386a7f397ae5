/*
 * Keeps font file bytes in a map by lower-cased name and counts their uses. Find answers from the
 * map or, when asked to load, goes through the catalogue to LoadFontFile; the Add methods put in
 * bytes the caller already has. Acquire and Release move the use count, and Release removes the
 * entry when it runs out. Insertion does not replace an entry, so pointers handed out stay valid
 * until that removal.
 */
#include "media/fonts/FontCache.h"

#include "foundation/bytes/FileToBuffer.h"
#include "media/fonts/FontCatalogue.h"

namespace {

CString LowerCase(const CString& text)
{
    // Lookups and insertions both go through this, so "Arial" and "ARIAL" share one entry.
    CString lower = text;
    lower.MakeLower();
    return lower;
}

}  // namespace

CFontCache::CFontCache(CFontCatalogue& catalogue) : m_Catalogue(catalogue)
{
    // Uses m_Catalogue, which the initialiser list has bound by now.
    LoadDefaults();
}

CFontCache::~CFontCache() = default;

void CFontCache::LoadDefaults()
{
    const struct {
        const char16_t* name;
        EDefaultFont font;
    } defaults[] = {{u"Courier New", EDefaultFont::Courier}, {u"Default", EDefaultFont::Default}};
    for (const auto& entry : defaults) {
        auto found = m_Fonts.find(LowerCase(CString(entry.name)));
        if (found != m_Fonts.end()) {
            found->second->AddRef();
            continue;
        }
        CString path;
        int32_t faceIndex = 0;
        // A default that has no file is simply left out, and a later Find by its name tries the
        // catalogue.
        if (FindDefaultFontFile(m_Catalogue, entry.font, path, faceIndex))
            LoadFontFile(CString(entry.name), path, faceIndex);
    }
}

CFontFileData* CFontCache::Find(const CString& name, int32_t& faceIndex, bool load)
{
    auto found = m_Fonts.find(LowerCase(name));
    if (found != m_Fonts.end()) {
        // A hit adds no use; callers that want to keep the entry go through Acquire.
        faceIndex = found->second->GetStyle();
        return found->second.get();
    }
    if (!m_Catalogue.IsLoaded())
        m_Catalogue.Load();
    CString path;
    // The separate index leaves the caller's faceIndex unchanged when the file cannot be read.
    int32_t index = 0;
    if (load && m_Catalogue.FindFontFile(name, path, index)) {
        CFontFileData* data = LoadFontFile(name, path, index);
        if (data)
            faceIndex = index;
        return data;
    }
    return nullptr;
}

CFontFileData* CFontCache::LoadFontFile(const CString& name, const CString& path, int32_t faceIndex)
{
    std::unique_ptr<uint8_t[]> bytes;
    int32_t size = 0;
    if (!ReadFileToBuffer(path, bytes, size))
        return nullptr;
    auto data = std::make_unique<CFontFileData>(name, std::move(bytes), size, faceIndex);
    // This is the use that the loading caller gives back with Release.
    data->AddRef();
    // Callers may hold the bytes of a cached entry: it is never replaced.
    return m_Fonts.try_emplace(LowerCase(name), std::move(data)).first->second.get();
}

void CFontCache::AddFontData(std::unique_ptr<CFontFileData> data)
{
    if (!data)
        return;
    // try_emplace moves from data only when the name is new. For a cached name the parameter keeps
    // the object and destroys it on return.
    m_Fonts.try_emplace(LowerCase(data->GetName()), std::move(data));
}

void CFontCache::AddFromMemory(const CString& name, const uint8_t* bytes, int32_t count, int32_t faceIndex)
{
    // For a cached name the given bytes and face index are ignored.
    auto found = m_Fonts.find(LowerCase(name));
    if (found != m_Fonts.end()) {
        found->second->AddRef();
        return;
    }
    auto data = std::make_unique<CFontFileData>(name, bytes, count, faceIndex);
    data->AddRef();
    m_Fonts.emplace(LowerCase(name), std::move(data));
}

void CFontCache::Acquire(const CString& name, int32_t faceIndex)
{
    auto found = m_Fonts.find(LowerCase(name));
    if (found != m_Fonts.end()) {
        found->second->AddRef();
        return;
    }
    // LoadFontFile already counts the first use, so none is added here. A font that cannot be
    // found leaves no entry and is not reported.
    Find(name, faceIndex, true);
}

void CFontCache::Release(const CString& name)
{
    auto found = m_Fonts.find(LowerCase(name));
    // Of two uses, the first Release leaves one and the second erases the entry and its bytes. An
    // entry stored with no uses goes at its first Release, and an unknown name is ignored.
    if (found != m_Fonts.end() && found->second->Release() <= 0)
        m_Fonts.erase(found);
}

bool CFontCache::GetFontBytes(const CString& name, const uint8_t*& bytes, int32_t& count, int32_t& faceIndex)
{
    bytes = nullptr;
    count = 0;
    // On failure the caller's faceIndex keeps its value, while bytes and count are already
    // cleared.
    int32_t index = 0;
    CFontFileData* data = Find(name, index, true);
    if (!data)
        return false;
    bytes = data->GetBytes();
    count = data->GetSize();
    faceIndex = index;
    return true;
}

bool CFontCache::GetDefaultFontBytes(const uint8_t*& bytes, int32_t& count, int32_t& faceIndex)
{
    return GetFontBytes(GetDefaultName(), bytes, count, faceIndex);
}

int64_t CFontCache::GetMemorySize() const
{
    int64_t size = 0;
    // Two entries of 1000 and 500 bytes count as 1548.
    for (const auto& [name, data] : m_Fonts)
        size += int64_t{data->GetSize()} + 24;
    return size;
}

std::vector<const CFontFileData*> CFontCache::GetEntries() const
{
    std::vector<const CFontFileData*> entries;
    entries.reserve(m_Fonts.size());
    for (const auto& [name, data] : m_Fonts)
        entries.push_back(data.get());
    return entries;
}
