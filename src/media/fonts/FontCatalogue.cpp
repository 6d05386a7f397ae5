/*
 * Finds the font file and face index for a face name. Load compares the version and file count
 * kept in the registry with the fonts folder: on a difference Rebuild opens the files through
 * FreeType and saves the result, otherwise LoadFromRegistry reads the saved list. FindFontFile
 * searches those records and then asks the system lookup. m_Lock guards the records and the loaded
 * flag; Rebuild, Insert and the two registry methods take no lock themselves and rely on Load
 * holding it.
 */
#include "media/fonts/FontCatalogue.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>

#include "foundation/settings/RegistrySettings.h"
#include "foundation/settings/SystemFontLookup.h"
#include "media/fonts/FaceNames.h"
#include "media/fonts/FontLibrary.h"
#include "media/fonts/FontsFolder.h"

namespace {

// The version and file count decide whether the stored list still applies; the entry count says
// how many numbered strings to read.
const char16_t kCacheKey[] = u"ZEVRO_FONTINFO";
const char16_t kVersionValue[] = u"ZEVRO_FONTINFO_VERSION";
const char16_t kFileCountValue[] = u"ZEVRO_FONTINFO_NUMFONTFILES";
const char16_t kEntryCountValue[] = u"ZEVRO_FONTINFO_NUMFONTENTRIES";
constexpr uint32_t kMaxStoredEntries = 1u << 16;

CString EntryValueName(uint32_t index)
{
    // Index 0 gives "ZEVRO_FONTINFO0". Saving and loading both build the names here, so they
    // agree.
    return CString::Formatted(u"ZEVRO_FONTINFO%lu", index);
}

CString LowerCase(const CString& text)
{
    // Insert and FindFontFile both use this for the key, which makes the search ignore case.
    CString lower = text;
    lower.MakeLower();
    return lower;
}

// Closes a face when the scan leaves it, however it leaves.
struct CScannedFace {
    CScannedFace(CFontLibrary& library, FT_Face face) : library(library), face(face) {}
    ~CScannedFace() { library.CloseFace(face); }
    // A copy would close the same face a second time.
    CScannedFace(const CScannedFace&) = delete;
    CScannedFace& operator=(const CScannedFace&) = delete;
    CFontLibrary& library;
    FT_Face face;
};

}  // namespace

CFontCatalogue::CFontCatalogue() : m_Library(CFontLibrary::Get()) {}

bool CFontCatalogue::IsLoaded() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Loaded;
}

int32_t CFontCatalogue::GetEntryCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return static_cast<int32_t>(m_Records.size());
}

std::vector<CFontRecord> CFontCatalogue::GetRecords() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The caller gets copies and can walk them without the lock.
    std::vector<CFontRecord> records;
    for (const auto& [name, record] : m_Records)
        records.push_back(record);
    return records;
}

void CFontCatalogue::Load()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Set before the work, so callers that test IsLoaded do not start again even if the scan
    // throws. Another thread's IsLoaded waits for the lock and so does not see true while the
    // records are half filled.
    m_Loaded = true;
    const auto files = static_cast<uint32_t>(CountFontFiles());
    CRegistrySettings cache = CRegistrySettings::ForCurrentUserSubKey(CString(kCacheKey));
    const uint32_t version = cache.GetDWORD(CString(kVersionValue), 0);
    const uint32_t storedFiles = cache.GetDWORD(CString(kFileCountValue), 0);
    // With 120 files stored, 121 found cause a rebuild. A value that was never stored reads as 0.
    if (storedFiles != files || version != kCacheVersion)
        Rebuild();
    else if (m_Records.empty())
        LoadFromRegistry();
}

void CFontCatalogue::Rebuild()
{
    const std::vector<CString> files = ListFontFiles();
    for (const CString& path : files) {
        // Face 0 is opened first to learn how many faces the file holds. A file that does not open
        // is passed over.
        CScannedFace first(m_Library, m_Library.OpenFace(path, 0));
        if (!first.face)
            continue;
        // Only "/" separates: a backslash is part of a name here.
        const int32_t slash = path.ReverseFindChar('/');
        // For "/fonts/Arial.ttf" the last slash is at 6, so the name starts at 7: "Arial.ttf".
        const CString fileName = slash == kNotFound ? path : path.Mid(slash + 1);
        // The upper limit keeps the last index at kMaxFaceIndex, whatever count the file claims.
        const FT_Long faces = std::clamp<FT_Long>(first.face->num_faces, 0, CFontLibrary::kMaxFaceIndex + 1);
        for (FT_Long i = 0; i < faces; ++i) {
            CScannedFace face(m_Library, m_Library.OpenFace(path, static_cast<int32_t>(i)));
            // Faces without outlines, such as pure bitmap fonts, get no record. Leaving by
            // continue still closes the face through its destructor.
            if (!face.face || !FT_IS_SCALABLE(face.face))
                continue;
            CFontRecord record;
            record.path = path;
            record.fileName = fileName;
            record.faceName = GetCatalogueFaceName(face.face, fileName);
            record.styleName = face.face->style_name ? CString::FromAnsi(face.face->style_name) : CString();
            record.faceIndex = static_cast<int32_t>(i);
            record.italic = (face.face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            record.bold = (face.face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            Insert(record);
        }
    }
    // The number saved is that of the files listed, including those that did not open, because
    // Load compares it with a count of files and not of records.
    SaveToRegistry(static_cast<int32_t>(files.size()));
}

void CFontCatalogue::SaveToRegistry(int32_t fileCount) const
{
    // With no files nothing is written, and whatever was stored before stays.
    if (fileCount < 1)
        return;
    CRegistrySettings cache = CRegistrySettings::ForCurrentUserSubKey(CString(kCacheKey));
    cache.SetDWORD(CString(kVersionValue), kCacheVersion);
    cache.SetDWORD(CString(kFileCountValue), static_cast<uint32_t>(fileCount));
    cache.SetDWORD(CString(kEntryCountValue), static_cast<uint32_t>(m_Records.size()));
    // Numbers run from 0 in the map's order. Strings left over from a longer list lie beyond the
    // entry count and are not read.
    uint32_t index = 0;
    for (const auto& [name, record] : m_Records)
        cache.SetString(EntryValueName(index++), EncodeFontEntry(record));
}

void CFontCatalogue::LoadFromRegistry()
{
    CRegistrySettings cache = CRegistrySettings::ForCurrentUserSubKey(CString(kCacheKey));
    // The stored count is not trusted further than a folder could hold.
    const uint32_t entries = std::min(cache.GetDWORD(CString(kEntryCountValue), 0), kMaxStoredEntries);
    const CString folder = GetFontsFolder();
    for (uint32_t i = 0; i < entries; ++i) {
        // A missing entry, or one the store cannot give back, reads as empty.
        CFontRecord record = DecodeFontEntry(cache.GetString(EntryValueName(i), CString()));
        // Such an entry could not be found by name or turned into a path, so it is skipped and the
        // loop goes on.
        if (record.fileName.IsEmpty() || record.faceName.IsEmpty())
            continue;
        // The path is put together from the current folder, so a decoded entry needs to supply
        // only the file name.
        record.path = folder + CString(u"/") + record.fileName;
        Insert(record);
    }
}

void CFontCatalogue::Insert(const CFontRecord& record)
{
    // emplace leaves an existing key alone: when two files give the same face name, the first one
    // listed keeps it.
    m_Records.emplace(LowerCase(record.faceName), record);
}

bool CFontCatalogue::FindFontFile(const CString& faceName, CString& path, int32_t& faceIndex) const
{
    {
        // The inner block releases the lock before the system lookup, so other threads do not wait
        // for that.
        std::lock_guard<std::mutex> lock(m_Lock);
        auto found = m_Records.find(LowerCase(faceName));
        if (found != m_Records.end()) {
            path = found->second.path;
            faceIndex = found->second.faceIndex;
            return true;
        }
    }
    return FindSystemFontFile(faceName, path, faceIndex);
}

CFontCatalogue& GetFontCatalogue()
{
    // The language runs this initialisation once, even when several threads arrive together.
    static CFontCatalogue* catalogue = new CFontCatalogue;  // never destroyed, as the library
    return *catalogue;
}

bool FindCatalogueFontFile(const CString& faceName, CString& path, int32_t& faceIndex)
{
    CFontCatalogue& catalogue = GetFontCatalogue();
    // Two threads may both get here; the second waits inside Load and then makes its own check,
    // and Insert does not overwrite what the first stored.
    if (!catalogue.IsLoaded())
        catalogue.Load();
    return catalogue.FindFontFile(faceName, path, faceIndex);
}

bool FindDefaultFontFile(const CFontCatalogue& catalogue, EDefaultFont font, CString& path, int32_t& faceIndex)
{
    const bool courier = font == EDefaultFont::Courier;
    const CString file = GetFontsFolder() + CString(courier ? u"/COUR.TTF" : u"/Arial.ttf");
    std::error_code error;
    // The error_code form returns false for a missing or unreadable file instead of throwing, and
    // the search by name follows.
    if (std::filesystem::is_regular_file(file.ToUtf8(), error)) {
        path = file;
        faceIndex = 0;
        return true;
    }
    // The second name is tried only when the first is not found, and a false result means that
    // both failed.
    return catalogue.FindFontFile(CString(courier ? u"Courier New" : u"Arial"), path, faceIndex) ||
           catalogue.FindFontFile(CString(courier ? u"DejaVu Sans Mono" : u"DejaVu Sans"), path, faceIndex);
}

bool GetDefaultFontFile(CString& path, int32_t& faceIndex)
{
    // The catalogue is used as it stands, without loading. While it is empty, the searches by name
    // go straight to the system lookup.
    return FindDefaultFontFile(GetFontCatalogue(), EDefaultFont::Default, path, faceIndex);
}
